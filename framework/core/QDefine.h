/*
 * Gives the framework its shared constants, all usable without an object. QConfig appends the
 * config file name to its package and server folders, and QClientSetting joins two of the bundle
 * folders onto each configured folder to form asset path prefixes, so a value changed here moves
 * the paths built there.
 */
#pragma once
// Framework constants: file names, suffixes, bundle folders, layers, panel depths and animation states.

namespace qelto {

struct QDefine {
    static constexpr const char* plugins_name = "Qelto";
    static constexpr const char* config_file = "config.ini";

    static constexpr const char* SHADER_SUFFIX = ".shader";
    static constexpr const char* SHADER_VARTIANS_SUFFIX = ".shadervariants";
    static constexpr const char* ASSET_SUFFIX = ".asset";
    static constexpr const char* SPRITE_ATLAS_SUFFIX = ".spriteatlas";

    static constexpr const char* BREAK = "/";
    static constexpr const char* UI_CANVAS_NAME = "Canvas";

    // Not allowed in bundle names (checked by the content build, not at run time).
    static constexpr char bundle_name_except_chars[] = {'+', ' ', '%', '#', '&', '='};

    // No slash at either end: BREAK is added on both sides when a prefix is built, so folder "a"
    // gives "a/assets/qbundles/".
    static constexpr const char* request_bundle_folder = "assets/qbundles";
    static constexpr const char* batch_info_asset_path = "Assets/QBundles/AssetBatchInfo.asset";
    // Spelled out in full and not derived from request_bundle_folder, as is the xlsx folder below,
    // so a new root must be entered in each.
    static constexpr const char* spriteatlas_asset_folder = "assets/qbundles/spriteatlas";
    static constexpr const char* xlsx_asset_folder = "assets/qbundles/xlsxassets";

    static constexpr int Layer_Default = 0;
    static constexpr int Layer_TransparentFX = 1;
    static constexpr int Layer_IgnoreRaycast = 2;
    static constexpr int Layer_Three = 3;
    static constexpr int Layer_Water = 4;
    static constexpr int Layer_UI = 5;
    static constexpr int Layer_Six = 6;
    static constexpr int Layer_Seven = 7;

    static constexpr int Panel_Pos_Z_Interval = 200;
    static constexpr int Panel_Camera_Depth_Start = 20;
    static constexpr int Panel_Camera_Depth_Interval = 4;

    static constexpr const char* Opened = "opened";
    static constexpr const char* Opening = "opening";
    static constexpr const char* Closed = "closed";
    static constexpr const char* Closing = "closing";

    static constexpr const char* TransitScene = "Qelto/Scenes/Empty";
};

}  // namespace qelto

#pragma once
// Bundle asset paths of the pooled UI widgets: each widget loads its object template by it, and the screen
// that owns it preloads the bundle by the same path.
namespace archery {

struct MDefine {
    static constexpr const char* ArrowComp = "uiproject/assets/qbundles/qcomps/marrowupdatecomp.prefab";
    static constexpr const char* ChooseEffectComp =
        "uiproject/assets/qbundles/qcomps/mchooseeffectcomp.prefab";
    static constexpr const char* sbTaskComp = "uiproject/assets/qbundles/qcomps/standbytask_comp.prefab";
    static constexpr const char* levelListComp = "uiproject/assets/qbundles/qcomps/mlevelchoosecomp.prefab";
};

}  // namespace archery

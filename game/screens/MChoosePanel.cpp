/*
 * Shows a level's two props, lets the player mark one and confirm it, then plays an effect and
 * hands the prop key to the shoot controller. Open fills the screen from the ChooseMsg, Choose
 * binds the confirm button to the marked option, and Confirm creates the effect widget. When the
 * effect ends, its callback closes the screen and triggers the choice. PropKeyOf decides
 * throughout whether an option exists, with 0 meaning it does not. The panel owns its widgets
 * through comps and destroys the remaining ones in Closed.
 */
#include "game/screens/MChoosePanel.h"

#include <string>

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "game/gameplay/ShootGameController.h"
#include "game/screens/ScreenKit.h"
#include "platform/anim/Tween.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace archery {

QREGISTER(MChooseEffectCompView);
QREGISTER(MChoosePanelView);

void MChooseEffectCompView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("des_image", des_image);
    v("des_richlabel", des_richlabel);
    v("choose_item_image", choose_item_image);
    v("explore_recttransform", explore_recttransform);
}

void MChoosePanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("choose_bg_recttransform", choose_bg_recttransform);
    v("title_richlabel", title_richlabel);
    v("eventDescribe_richlabel", eventDescribe_richlabel);
    v("select_image", select_image);
    v("chooseA_button", chooseA_button);
    v("chooseA_image", chooseA_image);
    v("chooseA_richlabel", chooseA_richlabel);
    v("chooseB_button", chooseB_button);
    v("chooseB_image", chooseB_image);
    v("chooseB_richlabel", chooseB_richlabel);
    v("select_button", select_button);
    v("select_richlabel", select_richlabel);
    v("tip_richlabel", tip_richlabel);
}

namespace {

// A missing sprite is logged and still assigned, so the image does not go on showing an earlier
// icon.
void ShowIcon(platform::Image* image, const std::shared_ptr<platform::SpriteAtlas>& atlas,
              const std::string& name) {
    if (!image) return;
    auto sprite = atlas ? atlas->GetSprite(name) : nullptr;
    if (!sprite) platform::Log::Warning("prop icon \"" + name + "\" is not in the screen's atlas");
    image->SetSprite(sprite);
    // Only with a sprite, since the native size comes from it.
    if (sprite) image->SetNativeSize();
}

}  // namespace

// ---- effect widget

MChooseEFComp::MChooseEFComp(int propKey, platform::Transform* parent,
                             const std::shared_ptr<platform::SpriteAtlas>& atlas)
    : QPoolUIComponent(kTemplatePath, parent) {
    // Sprites are restored before the icon is set below, so the prop's own icon is the one that
    // stays.
    if (atlas) RecoverSprites(atlas);
    MV = GetView<MChooseEffectCompView>();
    propData = qelto::Q::RowData<PropRowData>(propKey);
    // The widget stays usable without its view: ShowEffect finds no icon and completes at once.
    if (!MV) {
        platform::Log::Error("MChooseEFComp: the widget has no MChooseEffectCompView");
        return;
    }
    if (propData) {
        ShowIcon(W(MV->choose_item_image), atlas, propData->icon);
        SetKey(MV->des_richlabel, propData->shortDes);
    }
    // Both start hidden; the effect shows them at their moments.
    Show(MV->des_image, false);
    Show(MV->explore_recttransform, false);
}

void MChooseEFComp::ShowEffect() {
    // A slowed or stopped time scale is put back to 1 before the effect starts; a faster one is
    // left as it is.
    if (platform::Time::timeScale() < 1) platform::Time::SetTimeScale(1);
    auto done = [this] {
        // Runs a copy, because the callback can close the screen, and DoDestroy clears
        // OnEffectComplete while the function is still running.
        if (auto f = OnEffectComplete) f();
    };
    auto* icon = MV ? W(MV->choose_item_image) : nullptr;
    auto* self = transform();
    if (!icon || !self) {
        platform::Log::Error("MChooseEFComp: nothing to play the effect on");
        // The completion is still reported, so a broken widget does not leave the player's choice
        // without a result.
        done();
        return;
    }
    auto* iconRect = icon->rectTransform();
    _sequence = platform::Tweens::Sequence();
    // The icon doubles in size while the widget moves to (0, 160, 0), both in the first second.
    // The description then shows for 1 s, the icon shakes for 1 s, and explore_recttransform
    // replaces it for 0.3 s, so the completion comes after 3.3 s. The steps use MV without a test
    // because the icon found above came from it.
    _sequence->Append(platform::Tweens::Size(iconRect, iconRect->sizeDelta() * 2.0f, 1))
        .Join(platform::Tweens::MoveLocal(self, {0, 160, 0}, 1))
        .AppendCallback([this] { Show(MV->des_image, true); })
        .AppendInterval(1)
        .Append(platform::Tweens::ShakeRotation(iconRect, 1, 90, 10, 90, true))
        .AppendCallback([this] {
            Show(MV->explore_recttransform, true);
            Show(MV->des_image, false);
            Show(MV->choose_item_image, false);
        })
        .AppendInterval(0.3f)
        .AppendCallback(done);
    _sequence->Play();
}

void MChooseEFComp::DoDestroy() {
    // Killed first, as its steps hold `this` and would go on touching the view.
    if (_sequence) _sequence->Kill();
    _sequence = nullptr;
    if (MV) {
        // Reverses what the last step of the effect hid and showed, so a reused widget starts with
        // its icon visible.
        Show(MV->choose_item_image, true);
        Show(MV->explore_recttransform, false);
    }
    // A widget destroyed in the middle of its effect must not report completion afterwards.
    OnEffectComplete = nullptr;
    QPoolUIComponent::DoDestroy();
}

// ---- choice screen

MChoosePanel::MChoosePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MChoosePanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MChoosePanelView>();
    if (!MV) {
        platform::Log::Error("MChoosePanel: the template has no MChoosePanelView");
        return;
    }
    // The option buttons are bound once here; the confirm button waits for Choose, which knows the
    // option.
    BindClick(MV->chooseA_button, [this] { Choose(0); });
    BindClick(MV->chooseB_button, [this] { Choose(1); });
    SetKey(MV->select_richlabel, kSelectText);
    SetKey(MV->tip_richlabel, kTipText);
}

std::vector<std::shared_ptr<qelto::QBundle>> MChoosePanel::PreLoadAsset(const platform::Args& args) {
    auto list = MPanel::PreLoadAsset(args);
    if (auto loader = qelto::QLoadModule::Current()) {
        // Confirm makes the widget synchronously, so its template has to be loaded before the
        // screen opens.
        list.push_back(loader->GetBundle(MChooseEFComp::kTemplatePath));
        // The widget restores its sprites from the atlases loaded when it is made.
        list.push_back(loader->GetBundle(qelto::QPoolUIComponent::AtlasBundlePath(
            MChooseEFComp::kTemplatePath, MChooseEFComp::kEffectAtlas)));
    }
    return list;
}

void MChoosePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    // Cleared before the arguments are read, so a reopened screen cannot offer the props of the
    // level before.
    chooseMsg.reset();
    if (!args.empty())
        if (const auto* msg = std::any_cast<ChooseMsg>(&args[0])) chooseMsg = *msg;
    comps.clear();
    if (!MV) return;
    if (!chooseMsg || !chooseMsg->levelRowData) {
        platform::Log::Error("MChoosePanel: opened without a ChooseMsg; nothing to choose");
        // The choice area is hidden, which leaves no option to press when there is no level.
        Show(MV->choose_bg_recttransform, false);
        return;
    }
    const auto& level = *chooseMsg->levelRowData;
    SetKey(MV->eventDescribe_richlabel, level.EventDescribe);
    SetKey(MV->title_richlabel, level.EventTitle);
    const std::weak_ptr<platform::Image>* images[] = {&MV->chooseA_image, &MV->chooseB_image};
    const std::weak_ptr<platform::RichLabel>* labels[] = {&MV->chooseA_richlabel, &MV->chooseB_richlabel};
    for (int option = 0; option < 2; ++option) {
        const int key = PropKeyOf(option);
        auto prop = key ? qelto::Q::RowData<PropRowData>(key) : nullptr;
        // An option without a prop loses its button, and the other one can still be chosen. With
        // difficultContro = {7}, option 0 asks for prop 7 and option 1 is hidden.
        Show(ButtonOf(option), prop != nullptr);
        if (!prop) continue;
        ShowIcon(W(*images[option]), spriteAtlas(), prop->icon);
        SetKey(*labels[option], prop->name);
    }
    Show(MV->choose_bg_recttransform, true);
    Show(MV->select_image, false);
    // Confirming is possible only after Choose has shown this button; until then the tip is
    // visible.
    Show(MV->select_button, false);
    Show(MV->tip_richlabel, true);
}

int MChoosePanel::PropKeyOf(int option) const {
    if (!chooseMsg || !chooseMsg->levelRowData) return 0;
    const auto& level = *chooseMsg->levelRowData;
    // The size is compared as an int with a zero-based option: one listed prop gives 1 <= 1 for
    // option 1, which is refused.
    if (static_cast<int>(level.difficultContro.size()) <= option) {
        platform::Log::Error("MChoosePanel: level " + std::to_string(level.key) + " lists " +
                             std::to_string(level.difficultContro.size()) + " props; option " +
                             std::to_string(option + 1) + " is skipped");
        return 0;
    }
    const int key = level.difficultContro[option];
    // The row is checked here, so a key other than 0 stands for a prop that exists.
    if (!qelto::QSheetRegistry::GetRow<PropRowData>(key)) {
        platform::Log::Error("MChoosePanel: level " + std::to_string(level.key) + " names prop " +
                             std::to_string(key) + ", which has no row; the option is skipped");
        return 0;
    }
    return key;
}

const std::weak_ptr<platform::Button>& MChoosePanel::ButtonOf(int option) const {
    // Any option but 0 means B. MV is not tested here, so callers need a view first.
    return option == 0 ? MV->chooseA_button : MV->chooseB_button;
}

void MChoosePanel::Choose(int option) {
    if (!MV || !PropKeyOf(option)) return;
    auto* confirm = W(MV->select_button);
    auto* marker = W(MV->select_image);
    auto* under = W(ButtonOf(option));
    // All three widgets are checked before any is changed, so a failure leaves the earlier choice
    // whole.
    if (!confirm || !marker || !under) return;
    // Drops the listener of the earlier choice. Without this, pressing A and then B would leave
    // the confirm button confirming both.
    confirm->onClick().RemoveAllListeners();
    // One marker serves both buttons: it moves under the chosen one, to its origin and as its
    // first child.
    marker->transform()->SetParent(under->transform(), false);
    marker->transform()->SetLocalPosition({0, 0, 0});
    marker->transform()->SetAsFirstSibling();
    marker->gameObject()->SetActive(true);
    BindClick(MV->select_button, [this, option] { Confirm(option); });
    confirm->gameObject()->SetActive(true);
    Show(MV->tip_richlabel, false);
}

void MChoosePanel::Confirm(int option) {
    const int key = PropKeyOf(option);
    auto* under = W(ButtonOf(option));
    if (!key || !under) return;
    // One confirmation only: the effect runs its course.
    if (auto* confirm = W(MV->select_button)) confirm->onClick().RemoveAllListeners();
    // The widget is parented to the panel itself, so hiding the choice area does not hide the
    // effect.
    Show(MV->choose_bg_recttransform, false);
    auto comp = std::make_shared<MChooseEFComp>(key, rectTransform(), spriteAtlas());
    // Keeps the widget alive past this method, because its sequence holds only a plain `this`.
    comps.push_back(comp);
    // Starts the effect at the chosen button's position; the effect moves it from there.
    if (auto* t = comp->transform()) t->SetPosition(under->transform()->position());
    auto controller = chooseMsg ? chooseMsg->shootGameController : nullptr;
    // The controller and key are captured by value and the panel is not, so the callback can still
    // use them after it has closed the screen.
    comp->OnEffectComplete = [controller, key] {
        CloseScreen<MChoosePanel>();
        if (controller)
            controller->triggerChooseEvent(key);
        else
            platform::Log::Error("MChoosePanel: no controller to apply prop " + std::to_string(key));
    };
    // Called after the callback is set, since ShowEffect completes immediately when it has nothing
    // to play.
    comp->ShowEffect();
}

void MChoosePanel::Closed() {
    // Closing during an effect kills its sequence and clears its callback, so the prop is not
    // applied. Widgets already destroyed are skipped to avoid a second DoDestroy.
    for (auto& comp : comps)
        if (!comp->isDestroyed()) comp->DoDestroy();
    comps.clear();
    MPanel::Closed();
}

}  // namespace archery

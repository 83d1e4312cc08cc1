/*
 * Runs the dialog that trades a rewarded video for one more star on a weapon tier. Open stores the
 * tier's record, fills the texts and loads the ad with onVideoComplete as its callback; Opened
 * then draws the star row from that record and the archive, so it relies on Open having run. The
 * video button only shows the ad: the star is written when the callback arrives, which also
 * refreshes the weapon screen and leaves ok as the one button.
 */
#include "game/screens/MWeaponVideoPanel.h"

#include <any>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/ProgressRecords.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/WeaponScreenKit.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MWeaponVideoView);

using namespace weaponkit;

namespace {
constexpr int kVideo = static_cast<int>(VideoState::WeaponAddStar);
constexpr const char* kAddStar = "WeaponAddStar";
// The row has widgets for stars 3 to 5 only, so star n sits at index n - 3 of the star vectors.
constexpr int kFirstStar = 3;

template <class T>
platform::GameObject* ObjectOf(const std::weak_ptr<T>& w) {
    // W yields null for a widget that is unset or gone, so the star vectors can hold null entries;
    // SetActive below skips them.
    auto* c = W(w);
    return c ? c->gameObject() : nullptr;
}

void SetActive(platform::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void MWeaponVideoView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("describe_richlabel", describe_richlabel);
    v("updateStar_recttransform", updateStar_recttransform);
    v("weaponName_text", weaponName_text);
    v("weapon_image", weapon_image);
    v("star3_recttransform", star3_recttransform);
    v("star3_image", star3_image);
    v("star3_creat_recttransform", star3_creat_recttransform);
    v("star3_loop_recttransform", star3_loop_recttransform);
    v("stargray3_image", stargray3_image);
    v("star4_recttransform", star4_recttransform);
    v("star4_image", star4_image);
    v("star4_creat_recttransform", star4_creat_recttransform);
    v("star4_loop_recttransform", star4_loop_recttransform);
    v("stargray4_image", stargray4_image);
    v("star5_recttransform", star5_recttransform);
    v("star5_image", star5_image);
    v("star5_creat_recttransform", star5_creat_recttransform);
    v("star5_loop_recttransform", star5_loop_recttransform);
    v("stargray5_image", stargray5_image);
    v("video_button", video_button);
    v("video_reward_richlabel", video_reward_richlabel);
    v("ok_button", ok_button);
    v("ok_richlabel", ok_richlabel);
    v("cancel_button", cancel_button);
    v("cancel_richlabel", cancel_richlabel);
    v("tips_richlabel", tips_richlabel);
}

MWeaponVideoPanel::MWeaponVideoPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MWeaponVideoPanel::DoStart() {
    MPanel::DoStart();
    if (!MV) {
        platform::Log::Error(
            "MWeaponVideoPanel: the template has no MWeaponVideoView; the offer stays empty");
        return;
    }
    SetText(MV->cancel_richlabel, qelto::QTools::GetLanguageText(kCancelText));
    SetText(MV->video_reward_richlabel, qelto::QTools::GetLanguageText(kVideoText));
    SetText(MV->tips_richlabel, qelto::QTools::GetLanguageText(kTipsText));
    SetText(MV->ok_richlabel, qelto::QTools::GetLanguageText(kOkText));
    // The handlers hold the panel weakly, so a bound button does not keep it alive and a late
    // click on a destroyed panel does nothing.
    auto self = std::weak_ptr<MWeaponVideoPanel>(SharedAs<MWeaponVideoPanel>());
    auto close = [self] {
        if (auto me = self.lock()) me->Close();
    };
    // Bound without the click sound because Close and OnVideo play it themselves; otherwise it
    // would sound twice.
    BindClick(MV->ok_button, close, false);
    BindClick(MV->cancel_button, close, false);
    BindClick(
        MV->video_button,
        [self] {
            if (auto me = self.lock()) me->OnVideo();
        },
        false);
}

void MWeaponVideoPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!args.empty()) {
        // The pointer form of any_cast gives null on another type instead of throwing, and an
        // empty shared_ptr is refused too, so a bad argument never replaces a stored record with
        // null.
        if (const auto* data = std::any_cast<std::shared_ptr<MWeaponData>>(&args[0]); data && *data)
            weaponData = *data;
        else
            platform::Log::Error(
                "MWeaponVideoPanel: opened without the tier's MWeaponData; the record stays");
    } else if (!weaponData) {
        platform::Log::Error(
            "MWeaponVideoPanel: opened without the tier's MWeaponData; the offer only closes");
    }
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    // Each opening may grant one star again; the limit that outlasts the opening is the record's
    // VideoStarTimes.
    _rewarded = false;
    if (!MV) return;
    auto row = weaponData ? weaponData->row() : nullptr;
    SetText(MV->title_richlabel, qelto::QTools::GetLanguageText(kTitle));
    // Names the star on offer, not the one held: with 3 stars in the archive the text receives 4.
    SetText(MV->describe_richlabel,
            qelto::QTools::GetLanguageText(kDescribe,
                                           {std::to_string((mArchive ? mArchive->CurrentStars() : 0) + 1)}));
    // Undoes the button state a granted star left behind when the same panel opens again. Without
    // a row no ad is loaded, so the video button is hidden and cancel is the way out.
    Show(MV->video_button, row != nullptr);
    Show(MV->tips_richlabel, true);
    Show(MV->cancel_button, true);
    Show(MV->ok_button, false);
    if (row) {
        SetText(MV->weaponName_text, qelto::QTools::GetLanguageText(row->weaponName));
        if (auto* image = W(MV->weapon_image)) image->SetSprite(GetSprite(row->weaponSprite));
    }
    auto self = std::weak_ptr<MWeaponVideoPanel>(SharedAs<MWeaponVideoPanel>());
    if (auto ads = qelto::Q::Module<MTTsdkModule>(); ads && row) {
        ads->LoadVideoAd(
            kVideo,
            [self] {
                if (auto me = self.lock()) me->onVideoComplete();
            },
            AdMsg(kAddStar, kAddStar));
    }
}

void MWeaponVideoPanel::Opened() {
    MPanel::Opened();
    initStar();
}

void MWeaponVideoPanel::initStar() {
    if (!MV) return;
    // All four vectors keep the order 3, 4, 5, since ShowStars uses one index for all of them and
    // checks it against star_image alone.
    star_creat = {ObjectOf(MV->star3_creat_recttransform), ObjectOf(MV->star4_creat_recttransform),
                  ObjectOf(MV->star5_creat_recttransform)};
    star_loop = {ObjectOf(MV->star3_loop_recttransform), ObjectOf(MV->star4_loop_recttransform),
                 ObjectOf(MV->star5_loop_recttransform)};
    star_image = {ObjectOf(MV->star3_image), ObjectOf(MV->star4_image), ObjectOf(MV->star5_image)};
    star_gray = {ObjectOf(MV->stargray3_image), ObjectOf(MV->stargray4_image), ObjectOf(MV->stargray5_image)};
    auto row = weaponData ? weaponData->row() : nullptr;
    Show(MV->star5_recttransform, row && row->maxStar == 5);
    // The waiting star is the next one: with 3 stars held, star 3 is lit, star 4 loops and star 5
    // is grey.
    ShowStars((mArchive ? mArchive->CurrentStars() : 0) + 1, false);
}

void MWeaponVideoPanel::ShowStars(int waiting, bool creation) {
    for (int i = 0; i < 3 && i < static_cast<int>(star_image.size()); ++i) {
        const int n = kFirstStar + i;
        SetActive(star_image[i], n < waiting);
        SetActive(star_gray[i], n > waiting);
        // The waiting star has both its lit and grey images off and shows just one effect: the
        // loop while on offer, the creation effect once earned.
        SetActive(star_loop[i], n == waiting && !creation);
        SetActive(star_creat[i], n == waiting && creation);
        if (n == waiting) PlayStar(creation ? star_creat[i] : star_loop[i]);
    }
}

void MWeaponVideoPanel::OnVideo() {
    PlayClick();
    auto ads = qelto::Q::Module<MTTsdkModule>();
    // Nothing is shown until the ad has loaded, yet the click is still reported below.
    if (ads && ads->HasVedioComplete(kVideo)) ads->ShowVideo(kVideo);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnAdButtonClick("RewardVideo", kAddStar, kAddStar);
}

void MWeaponVideoPanel::onVideoComplete() {
    auto row = weaponData ? weaponData->row() : nullptr;
    if (!MV || !mArchive || !row) return;
    // One star per offer, and never past the tier's last star or the record's video stars.
    if (_rewarded || weaponData->VideoStarTimes() <= 0 || mArchive->CurrentStars() >= row->maxStar) {
        platform::Log::Warning("MWeaponVideoPanel: the star video closed with no star left to add");
        return;
    }
    // Set before the star is written, so a repeated callback stops at the check above.
    _rewarded = true;
    mArchive->SetCurrentStars(mArchive->CurrentStars() + 1);
    mArchive->SetAllWeaponStars(mArchive->allWeaponStars() + 1);
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendADData("RewardVideo", "upgrade");
    // Comes after the archive writes so the weapon screen redraws with the new count; false leaves
    // the home hero's skin as it is.
    if (auto ui = qelto::Q::UIModule())
        if (auto weapon = ui->GetPanel<MWeaponPanel>()) weapon->initWeaponPanel(false);
    const int stars = mArchive->CurrentStars();
    SetText(MV->title_richlabel, qelto::QTools::GetLanguageText(kTitleDone));
    SetText(MV->describe_richlabel, qelto::QTools::GetLanguageText(kDescribeDone, {std::to_string(stars)}));
    weaponData->SetVideoStarTimes(weaponData->VideoStarTimes() - 1);
    Show(MV->tips_richlabel, false);
    Show(MV->video_button, false);
    Show(MV->cancel_button, false);
    Show(MV->ok_button, true);
    // Here the star just earned is passed, without the + 1 of initStar: going from 3 to 4 passes
    // 4, so star 4 plays its creation effect.
    ShowStars(stars, true);
}

void MWeaponVideoPanel::Close() {
    PlayClick();
    if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<MWeaponVideoPanel>();
}

}  // namespace archery

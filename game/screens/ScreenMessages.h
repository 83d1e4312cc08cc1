#pragma once
// The open messages of the pause dialog and the clue popup, as the in-level screen sends them, and of the
// gift dialog.
#include <memory>

#include "game/gameplay/GameplayTypes.h"

namespace archery {

class ShootGameController;

struct PauseMsg {
    PauseMsg(LevelRow levelRowData_, std::shared_ptr<ShootGameController> controller_)
        : levelRowData(std::move(levelRowData_)), controller(std::move(controller_)) {}
    LevelRow levelRowData;
    std::shared_ptr<ShootGameController> controller;
};

// _controller is null when the popup opens from the level-end screen.
struct ClueMsg {
    ClueMsg(LevelRow levelRowData_, std::shared_ptr<ShootGameController> controller_)
        : levelRowData(std::move(levelRowData_)), _controller(std::move(controller_)) {}
    LevelRow levelRowData;
    std::shared_ptr<ShootGameController> _controller;
};

enum class GiftType { OnlineGift = 0, UmbrellaGift = 1, DailyLogin = 2, OverGift = 3, TaskReward = 4 };

struct GiftMsg {
    GiftMsg(GiftType type, int coinCount, int diamondCount)
        : coin(coinCount), diamond(diamondCount), giftType(type) {}
    int coin = 0;
    int diamond = 0;
    GiftType giftType = GiftType::OnlineGift;
};

}  // namespace archery

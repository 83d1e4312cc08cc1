/*
 * Keeps one shared pointer to the current host: construction or an explicit call sets it, and
 * destruction clears it only when still current.
 */
#include "framework/ui/QPanelHost.h"

namespace qelto {

namespace {
QPanelHost*& CurrentHost() {
    static QPanelHost* host = nullptr;
    return host;
}
}  // namespace

QPanelHost::QPanelHost() {
    CurrentHost() = this;
}

QPanelHost::~QPanelHost() {
    if (CurrentHost() == this) CurrentHost() = nullptr;
}

QPanelHost* QPanelHost::Current() {
    return CurrentHost();
}

void QPanelHost::MakeCurrentPanelHost() {
    CurrentHost() = this;
}

}  // namespace qelto

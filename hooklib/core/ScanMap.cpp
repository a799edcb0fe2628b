#include "ScanMap.h"

namespace vorbix {

static bool anyKey(const std::int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        if (values[i] != kNoKey) return true;
    return false;
}

bool ScanMapColumn::hasGuestKeys() const { return anyKey(guestKeys, 3); }
bool ScanMapColumn::hasPravikonGuest() const { return anyKey(pravikonGuest, 3); }
bool ScanMapColumn::hasPravikonChars() const { return anyKey(pravikonChars, 4); }

int ScanMap::selectColumn(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift, std::uint8_t rCtrl) {
    int column = 1;
    if (lShift == 1) column = 2;
    if (lCtrl == 1) column = 3;
    if (rShift == 1) column = 4;
    if (rCtrl == 1) column = 5;
    return column;
}

}  // namespace vorbix

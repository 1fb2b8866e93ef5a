#include "settings/setting_rules.h"

#include "core/conversions.h"
#include "core/runtime_error.h"

namespace setting_rules {

std::string textOf(const Setting& setting, double value) {
    switch (setting.form) {
    case TextForm::Double:
        return conv::textOfDouble(value);
    case TextForm::Single:
        return conv::textOfSingle(value);
    case TextForm::Whole:
        return conv::textOfWhole(conv::wholeNumber(value));
    }
    // Reached only for a form value outside the enumeration.
    return {};
}

std::string standInText(const Setting& setting) {
    return textOf(setting, setting.standIn);
}

std::string minutesShown(std::string_view stored) {
    const double minutes = conv::numberOfText(stored);
    // A stored "0", empty or unreadable text shows as "30".
    return textOf(time, minutes == 0 ? time.standIn : minutes);
}

std::string minutesStored(std::string_view minutesBoxText) {
    return textOf(time, conv::numberOfText(minutesBoxText));
}

double leftOf(std::string_view stored) {
    const double value = conv::numberOfText(stored);
    return value == 0 ? left.standIn : value;
}

std::int32_t topOf(std::string_view stored) {
    return conv::longWholeNumber(conv::numberOfText(stored));
}

std::string positionText(double twips) {
    return textOf(left, twips);
}

std::string raisedExitCount(std::string_view stored) {
    std::int16_t count = 0;
    // If either step throws, its assignment never happens: count stays 0, or keeps the value read.
    resumeNext([&] { count = conv::wholeNumber(conv::numberOfText(stored)); });
    resumeNext([&] { count = conv::addWhole(count, 1); });
    // "29" becomes "30", and "30" raised to 31 is cut back to "30".
    return textOf(exitCount, count > exitCount.cap ? exitCount.cap : count);
}

} // namespace setting_rules

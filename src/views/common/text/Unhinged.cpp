/*
 * Picks the wording of unhinged mode: the feedback label from the frequency rounded to a whole
 * number, the level-range title by the range, and the microphone caption by the issue kind's raw
 * value.
 */
#include "views/common/text/Unhinged.h"

#include <array>
#include <cstdlib>

#include "common/NumberText.h"

namespace viruro::Unhinged {

QString feedback(double frequency)
{
    static const std::array<QString, 4> texts{
        QStringLiteral("FEEDBACK, PULL THE FUCKING FADER"),
        QStringLiteral("Something's screaming like a goddamn kettle"),
        QStringLiteral("Oh shit, it's ringing"),
        QStringLiteral("Feedback. Who the fuck EQ'd this?"),
    };
    // A frequency that is not a whole-number candidate takes the first text.
    const auto rounded = NumberText::roundedInteger(frequency);
    if (!rounded)
        return texts[0];
    // The C++ remainder of a negative number is negative, so llabs keeps the index between 0 and
    // 3: -6 % 4 is -2, giving the third text, and 1000 % 4 is 0, giving the first.
    return texts[static_cast<std::size_t>(std::llabs(*rounded % 4))];
}

QString title(LevelRange range)
{
    switch (range) {
    case LevelRange::normal:
        return QStringLiteral("Chill as fuck");
    case LevelRange::elevated:
        return QStringLiteral("Getting fucking loud");
    case LevelRange::high:
        return QStringLiteral("WHAT THE FUCK, TURN IT DOWN");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("Chill as fuck");
}

QString micIssueTitle(int kindRawValue)
{
    switch (kindRawValue) {
    case 0:
        return QStringLiteral("fucking died");
    case 1:
        return QStringLiteral("receiver's ghosting us");
    case 2:
        return QStringLiteral("barely fucking there");
    case 3:
        return QStringLiteral("batteries are fucked");
    // Any raw value other than 0 to 3 gives an empty caption.
    default:
        return {};
    }
}

} // namespace viruro::Unhinged

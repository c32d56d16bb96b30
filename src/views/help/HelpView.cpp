/*
 * Builds a fixed help page inside a scroll area. The page holds a width-limited column with the
 * logo header and one title-and-text block for each entry of sections(). The column shares a row
 * with a trailing stretch, which keeps it at the left and no wider than columnMaximumWidth. The
 * page resizes with the viewport and the horizontal bar is off, so text wraps instead of scrolling
 * sideways. The section texts live in a function-local static array that is built once and
 * returned by reference.
 */
#include "views/help/HelpView.h"

#include <QBoxLayout>

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/help/ViruroLogo.h"

namespace viruro {

namespace {

// The logo paints at whatever size it is given, so the header gets this fixed height in pixels.
constexpr int headerHeight = 180;
// Vertical gap in pixels between the header and each section and between sections.
constexpr int sectionSpacing = 28;
// Smaller gap in pixels between a section's title and its text, which groups them visually.
constexpr int titleSpacing = 6;

// The container is parented to the given widget, so the column's widget tree owns and deletes it.
QWidget* makeSection(const HelpView::Section& section, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    // Zero margins let the column's padding alone set the indent of every section.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(titleSpacing);

    // fromUtf8 decodes the literals, which contain non-ASCII characters written as escapes.
    auto* title = new RoleLabel(QString::fromUtf8(section.title), ColorRole::primary, box);
    title->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
    // The accessible name repeats the visible title, so a screen reader reads the same words.
    title->setAccessibleName(title->text());
    layout->addWidget(title);

    auto* text = new RoleLabel(QString::fromUtf8(section.text), ColorRole::secondary, box);
    text->setFont(Typography::font(TextStyle::body));
    text->setWordWrap(true);
    // Selection by mouse and keyboard lets readers copy the text; the flags give no editing or
    // link activation.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The whole section text becomes the accessible name, so assistive tools read it as one unit.
    text->setAccessibleName(text->text());
    layout->addWidget(text);
    return box;
}

} // namespace

HelpView::HelpView(QWidget* parent) : QScrollArea(parent)
{
    // These are plain pixels, not scaled by any window scale.
    setMinimumSize(460, 400);
    // With a resizable widget the page follows the viewport's width. Together with the horizontal
    // bar switched off, this forces the labels to wrap.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeping the vertical bar always shown keeps the viewport width constant, so text does not
    // re-wrap when the content starts to overflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Created without a parent because setWidget at the end hands ownership to the scroll area.
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    column_ = new QWidget(page);
    // columnMaximumWidth is a double; the cast truncates it to whole pixels.
    column_->setMaximumWidth(static_cast<int>(columnMaximumWidth));
    auto* layout = new QVBoxLayout(column_);
    // The same padding on all four sides frames the header and sections inside the column.
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(sectionSpacing);

    // The logo is added first, so it stays at the top above every section.
    auto* header = new ViruroLogo(column_);
    header->setFixedHeight(headerHeight);
    layout->addWidget(header);
    // Sections are added in array order, so reordering the array reorders the page.
    for (const Section& section : sections())
        layout->addWidget(makeSection(section, column_));
    // The final stretch keeps the sections packed at the top when the viewport is taller than the
    // content.
    layout->addStretch(1);

    // The column takes stretch 1 but its maximum width caps it; the trailing zero-stretch item
    // then absorbs the remaining width to its right.
    row->addWidget(column_, 1);
    row->addStretch(0);
    setWidget(page);
}

// The count of twelve is part of the return type, so adding or removing a section means changing
// it here and in the declaration.
const std::array<HelpView::Section, 12>& HelpView::sections()
{
    // A function-local static is initialised once, on the first call, with thread-safe
    // initialisation. The returned reference stays valid for the rest of the program. Each entry
    // holds only pointers to string literals.
    static const std::array<Section, 12> all{{
        {"Getting Started",
            "Viruro Live shows what QLab is playing and how loud it is in the room. Connect your measurement "
            "microphone, calibrate it once, and open your QLab workspace. Viruro Live finds QLab on this computer "
            "automatically."},
        {"Calibrating Your Microphone",
            "Choose Settings \u203A Calibration \u203A Calibrate Microphone. Place the microphone in your acoustic "
            "calibrator, switch it on, and enter the level printed on the calibrator (usually 94 dB SPL). Viruro "
            "Live measures the tone and stores the offset. Recalibrate if you change the microphone, the "
            "interface, or its gain."},
        {"Reading the Meter",
            "The large number is the current sound pressure level. A, C and Z describe the frequency weighting: A "
            "follows human hearing and is used for noise exposure, C includes more bass, and Z is unweighted. Fast "
            "responds within an eighth of a second; Slow averages over one second. Peak is the highest "
            "instantaneous level, Max is the highest meter reading, and Leq is the average sound energy since the "
            "session started."},
        {"Frequency",
            "Dominant shows the strongest frequency the microphone hears. With a calibrator it should read close "
            "to 1.00 kHz, and a sudden steady tone can point to feedback. Switch the graph to Spectrum to see the "
            "level in each octave band, from 31.5 Hz to 16 kHz, unweighted."},
        {"Colours",
            "The number turns orange when the level is elevated and red when it's high. Set the thresholds in "
            "Settings \u203A Display. The status next to the meter setting always describes the level in words."},
        {"QLab",
            "Viruro Live uses QLab 5's OSC interface on port 53000. It listens for cue events rather than polling, "
            "so it adds no noticeable load to your show machine. To monitor QLab on another computer, enter its "
            "address in Settings \u203A QLab."},
        {"Timecode",
            "When a QLab Timecode cue is running, Viruro Live shows the timecode it's generating, with its frame "
            "rate and whether it's LTC or MTC. QLab doesn't broadcast its timecode position, so Viruro Live works "
            "it out from the cue's start time and elapsed time and checks it with QLab every second. Treat it as a "
            "guide, accurate to about a frame, not as a reference clock. QLab 5.4 doesn't share the cue's frame "
            "rate, so set it in Settings \u203A QLab, and leave the Timecode cue unnamed so Viruro Live can read "
            "its start time."},
        {"Feedback Warning",
            "Viruro Live warns you when a single tone rings out above everything around it, holds its pitch and "
            "has almost no harmonics, which is how feedback behaves. Musical notes carry harmonics, so they're "
            "ignored. A deliberate pure tone, such as a test tone or sine effect, will also trigger it. Turn it "
            "off in Settings \u203A Meter. It pauses while you calibrate."},
        {"Dante",
            "Viruro Live lists the Dante devices it can see on this computer's network. If one disappears, the screen "
            "flashes red three times, its name appears in orange at the top left, and it's recorded in the "
            "dropout list; click it to see every device. Viruro Live only listens for devices announcing "
            "themselves, so it never changes routing, and it can take up to about a minute to notice an unplugged "
            "device."},
        {"Radio Mics",
            "Add your Sennheiser receivers in Settings \u203A Mics. When a mic drops out its name appears in red "
            "under the current cue; low signal and low batteries appear in orange. Nothing is shown while mics "
            "are fine, and a mic only counts as dropped out if it had signal first. ew G4 needs EM 300-500 G4 "
            "receivers on firmware 1.7 or later. EW-DX needs firmware 4.0 or later and 3rd Party Access enabled "
            "in WSM. Viruro Live only reads, so it works alongside WSM."},
        {"Sessions",
            "Choose File \u203A New Session before a performance. Viruro Live records the microphone's audio, the "
            "level and spectrum, and every cue with its duration, Peak and Leq. When you end the session you'll "
            "see a summary and can export the cues or a second-by-second level history as CSV. Choose File \u203A "
            "Recordings to replay a show: the audio plays while the meter, spectrum and cue list follow along, "
            "and you can click the overview or any cue to jump there."},
        {"Privacy",
            "Viruro Live works entirely on this computer. It records microphone audio only during a session (you can "
            "turn this off in Settings \u203A Data), keeps recordings on this computer, never uploads anything, and "
            "collects no data. It connects to the internet only to check for updates."},
    }};
    // Callers get the same array on every call, in the order the sections appear on the page.
    return all;
}

} // namespace viruro

/*
 * Checks AppSettings, the store that writes ordinary station settings to a JSON settings file and
 * the QLab passcode to a secret store. NotifyCounter tallies each property's change notices by
 * signal. The fixture opens stores over one temporary file and flushes every store still alive
 * before it reads the file or opens another, so each check sees everything written so far. Tests
 * cover the defaults, writing and reloading each setting, how stored values of the wrong kind are
 * read, brightness clamping, derived values, the asynchronous passcode and a damaged file.
 */
#include "model/AppSettings.h"

#include <map>

#include <QCoreApplication>
#include <QMetaObject>
#include <QFile>
#include <QPointer>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Json.h"
#include "fakes/MemorySecretStore.h"
#include "platform/SettingsFile.h"

namespace viruro {
namespace {

// Counts the change notices of every property of an object.
class NotifyCounter : public QObject {
    Q_OBJECT
public:
    // Connects the notify signal of each property declared from the target's own class onward to
    // hit(), skipping inherited QObject properties. Counts are kept per signal, so properties that
    // share one signal share a count.
    explicit NotifyCounter(QObject& target) : target_(target)
    {
        const QMetaObject* meta = target.metaObject();
        // The slot is found by name through moc, which is why the file includes its generated .moc
        // at the end.
        int slot = metaObject()->indexOfSlot("hit()");
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).hasNotifySignal())
                QMetaObject::connect(&target, meta->property(i).notifySignalIndex(), this, slot);
    }

    int count(const char* property) const
    {
        const QMetaObject* meta = target_.metaObject();
        // Looks up the property's notify signal index; a property that was never notified counts
        // 0.
        auto it = hits_.find(meta->property(meta->indexOfProperty(property)).notifySignalIndex());
        return it == hits_.end() ? 0 : it->second;
    }

public slots:
    // senderSignalIndex() tells which of the connected signals fired.
    void hit() { ++hits_[senderSignalIndex()]; }

private:
    QObject& target_;
    std::map<int, int> hits_;
};

// The file stores this date as {"$date": 757000000.25}, the same seconds value.
const Date kCalibrated = DateText::fromReferenceSeconds(757'000'000.25);

const MicrophoneCorrection kCorrection("MK221.txt", {{20, -1.5}, {1000, 0}, {20000, 2.25}}, -2.5);
// The exact JSON encoding of kCorrection, with floating numbers written as 20.0 and 0.0; the file
// holds it base64-encoded under $data.
const char* const kCorrectionJson = R"({"name":"MK221.txt","points":[{"frequency":20.0,"response":-1.5},)"
                                    R"({"frequency":1000.0,"response":0.0},{"frequency":20000.0,"response":2.25}],)"
                                    R"("sensitivityFactor":-2.5})";

// Base64 of the text, which is how the file stores data values under $data.
std::string base64(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

// Wraps enumerations and optionals in QVariants so they compare with what property() returns.
template <class T> QVariant variant(T value)
{
    return QVariant::fromValue(value);
}

class AppSettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("settings.json"); }

    // Truncates the file and writes the text as given, so a test can plant malformed or oddly
    // typed JSON.
    void writeRaw(const std::string& text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // What the stores opened so far have written, once they have written everything.
    QByteArray raw()
    {
        flushOpened();
        QFile file(path());
        // Empty when no file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file's members; none while no file was written.
    Json document()
    {
        const QByteArray text = raw();
        return QFile::exists(path()) ? json::parse(text.toStdString()) : Json::object();
    }

    // A store over the file, as at start; the secret store's answer is let in.
    std::unique_ptr<AppSettings> open()
    {
        // Earlier stores flush first, so the new one loads everything they wrote.
        flushOpened();
        auto settings = std::make_unique<AppSettings>(std::make_shared<SettingsFile>(path()), secrets);
        QCoreApplication::processEvents();
        // Kept as a QPointer so that a store the test has already destroyed is skipped by
        // flushOpened().
        opened.emplace_back(settings.get());
        return settings;
    }

    void flushOpened()
    {
        for (const QPointer<AppSettings>& settings : opened)
            if (settings)
                settings->flush();
    }

    QTemporaryDir dir;
    // Shared by every store this fixture opens, so a reopened store finds the passcode an earlier
    // one stored.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::vector<QPointer<AppSettings>> opened;
};

TEST_F(AppSettingsTest, AnEmptyStoreHoldsTheDefaultsAndWritesNothing)
{
    // The defaults as property() reports them, with integers as qint64, and including the derived
    // meterSetting and isCalibrated.
    const std::pair<const char*, QVariant> defaults[] = {
        {"inputDeviceUID", QString()},
        {"inputChannel", qint64(0)},
        {"calibrationOffset", 120.0},
        {"calibrationDate", variant(std::optional<Date>())},
        {"calibratorReferenceLevel", 94.0},
        {"microphoneCorrection", variant(std::optional<MicrophoneCorrection>())},
        {"weighting", variant(FrequencyWeighting::a)},
        {"response", variant(TimeWeighting::fast)},
        {"qlabEnabled", true},
        {"qlabHost", QString("localhost")},
        {"qlabPort", qint64(53000)},
        {"qlabPasscode", QString()},
        {"qlabWorkspace", QString()},
        {"timecodeFallbackRate", variant(TimecodeRate::fps25)},
        {"appearance", variant(AppearanceMode::system)},
        {"graphDuration", 60.0},
        {"elevatedThreshold", 85.0},
        {"highThreshold", 95.0},
        {"showModeShowsGraph", true},
        {"screenBrightness", 1.0},
        {"spectrumResolution", variant(SpectrumResolution::third)},
        {"spectrumStyle", variant(SpectrumStyle::bars)},
        {"feedbackWarningEnabled", true},
        {"danteMonitoringEnabled", true},
        {"danteDropoutFlash", true},
        {"unhingedMode", false},
        {"micMonitoringEnabled", true},
        {"micLowBatteryWarnings", true},
        {"crewRole", variant(CrewRole::standalone)},
        {"stationName", QString()},
        {"crewPrimary", QString()},
        {"recordsLevelHistory", true},
        {"recordsSessions", true},
        {"meterSetting", QString("A / Fast")},
        {"isCalibrated", false},
    };
    auto settings = open();
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(settings->property(key), value) << key;
    // Reading the defaults creates no file.
    EXPECT_FALSE(QFile::exists(path()));

    // A store with neither a file nor a secret store gives the same defaults.
    AppSettings inert(nullptr, nullptr);
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(inert.property(key), value) << key;
}

// One row per writable property: the value to assign and its expected file form.
struct Assignment {
    const char* key;
    QVariant value;
    // What the file holds under the key; null for a setting that never goes to the file.
    Json stored;
};

TEST_F(AppSettingsTest, EveryAssignmentIsWrittenNotifiesOnChangeAndSurvivesARestart)
{
    // Each value differs from its default, which is checked below, so every assignment is a real
    // change. The rows show the file's encoding: enumerations as raw text or integers, the date
    // and the correction as tagged objects, and the passcode as null because it never reaches the
    // file.
    const Assignment assignments[] = {
        {"inputDeviceUID", QString("USB-42:1"), "USB-42:1"},
        {"inputChannel", qint64(3), 3},
        {"calibrationOffset", 112.5, 112.5},
        {"calibrationDate", variant(std::optional<Date>(kCalibrated)), Json{{"$date", 757'000'000.25}}},
        {"calibratorReferenceLevel", 114.0, 114.0},
        {"microphoneCorrection", variant(std::optional(kCorrection)), Json{{"$data", base64(kCorrectionJson)}}},
        {"weighting", variant(FrequencyWeighting::c), "C"},
        {"response", variant(TimeWeighting::slow), "slow"},
        {"qlabEnabled", false, false},
        {"qlabHost", QString("10.0.0.5"), "10.0.0.5"},
        {"qlabPort", qint64(70000), 70000},
        {"qlabPasscode", QString("s3cret"), nullptr},
        {"qlabWorkspace", QString("Show.qlab5"), "Show.qlab5"},
        {"timecodeFallbackRate", variant(TimecodeRate::fps2997Drop), 7},
        {"appearance", variant(AppearanceMode::dark), "dark"},
        {"graphDuration", 120.0, 120.0},
        {"elevatedThreshold", 80.0, 80.0},
        {"highThreshold", 100.0, 100.0},
        {"showModeShowsGraph", false, false},
        {"screenBrightness", 0.5, 0.5},
        {"spectrumResolution", variant(SpectrumResolution::twentyFourth), 24},
        {"spectrumStyle", variant(SpectrumStyle::spectrogram), "spectrogram"},
        {"feedbackWarningEnabled", false, false},
        {"danteMonitoringEnabled", false, false},
        {"danteDropoutFlash", false, false},
        {"unhingedMode", true, true},
        {"micMonitoringEnabled", false, false},
        {"micLowBatteryWarnings", false, false},
        {"crewRole", variant(CrewRole::secondary), "secondary"},
        {"stationName", QString::fromUtf8("FOH Bühne"), "FOH Bühne"},
        {"crewPrimary", QString("Booth"), "Booth"},
        {"recordsLevelHistory", false, false},
        {"recordsSessions", false, false},
    };

    // Every persisted setting is in the table.
    AppSettings probe(nullptr, nullptr);
    // Each writable property AppSettings declares must have a row, so a new setting without one
    // fails here; read-only derived values are skipped.
    const QMetaObject* meta = probe.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        if (!meta->property(i).isWritable())
            continue;
        auto found = std::find_if(std::begin(assignments), std::end(assignments),
            [&](const Assignment& a) { return std::string_view(a.key) == meta->property(i).name(); });
        EXPECT_NE(found, std::end(assignments)) << meta->property(i).name();
    }

    for (const auto& a : assignments) {
        SCOPED_TRACE(a.key);
        // Removing the file gives a fresh store on defaults, so after one assignment the file
        // holds only this key.
        QFile::remove(path());
        auto settings = open();
        NotifyCounter notices(*settings);
        ASSERT_NE(settings->property(a.key), a.value) << "the table must change the default";

        ASSERT_TRUE(settings->setProperty(a.key, a.value));
        EXPECT_EQ(settings->property(a.key), a.value);
        EXPECT_EQ(notices.count(a.key), 1);
        Json file = document();
        if (a.stored.is_null()) {
            EXPECT_FALSE(file.contains(a.key));
            // For the passcode, its text must not appear anywhere in the raw file.
            EXPECT_EQ(raw().indexOf(a.value.toString().toUtf8()), -1);
        } else {
            EXPECT_EQ(file[a.key], a.stored);
            // The number kind is compared too, so 112.5 and 120.0 must be written as floating
            // numbers and 3 or 70000 as integers.
            EXPECT_EQ(file[a.key].is_number_float(), a.stored.is_number_float());
            EXPECT_EQ(file.size(), 1u);
        }

        // The same value again: written again, heard by nobody.
        QFile::remove(path());
        ASSERT_TRUE(settings->setProperty(a.key, a.value));
        EXPECT_EQ(notices.count(a.key), 1);
        EXPECT_EQ(document().contains(a.key), !a.stored.is_null());

        // A new store over the written file and the shared secret store must read the value back.
        auto restarted = open();
        EXPECT_EQ(restarted->property(a.key), a.value);
    }
}

// A raw JSON value to store under key, and what property() must then return.
struct Stored {
    const char* key;
    std::string json;
    QVariant expected;
};

TEST_F(AppSettingsTest, StoredValuesOfTheWrongKindReadAsTheirDefaults)
{
    const QVariant noCorrection = variant(std::optional<MicrophoneCorrection>());
    // Worked examples: inputChannel 2.9 reads as 2 and -1.5 as -1, truncated toward zero. qlabPort
    // takes 5.0 as 5 but reads 5.5 or the text "53001" as the default 53000. calibrationOffset
    // 9007199254740993 has no exact double, so it reads as 120. screenBrightness 0.05 and 0 both
    // read as the floor 0.2.
    const Stored cases[] = {
        // text: a number serves as its decimal text, nothing else does
        {"stationName", "42", QString("42")},
        {"stationName", "2.5", QString("2.5")},
        {"stationName", "true", QString()},
        {"crewPrimary", R"({"$data": "QUJD"})", QString()},
        {"qlabHost", "null", QString("localhost")},
        {"qlabWorkspace", "[\"x\"]", QString()},
        // text-coded enumerations: exact raw values only
        {"weighting", "\"Z\"", variant(FrequencyWeighting::z)},
        {"weighting", "\"c\"", variant(FrequencyWeighting::a)},
        {"response", "\"Slow\"", variant(TimeWeighting::fast)},
        {"appearance", "\"light\"", variant(AppearanceMode::light)},
        {"appearance", "1", variant(AppearanceMode::system)},
        {"spectrumStyle", "\"line\"", variant(SpectrumStyle::line)},
        {"crewRole", "\"primary\"", variant(CrewRole::primary)},
        {"crewRole", "\"Primary\"", variant(CrewRole::standalone)},
        // integer-coded enumerations: numbers only
        {"spectrumResolution", "24", variant(SpectrumResolution::twentyFourth)},
        {"spectrumResolution", "12.0", variant(SpectrumResolution::twelfth)},
        {"spectrumResolution", "5", variant(SpectrumResolution::third)},
        {"spectrumResolution", "\"24\"", variant(SpectrumResolution::third)},
        {"timecodeFallbackRate", "7", variant(TimecodeRate::fps2997Drop)},
        {"timecodeFallbackRate", "-1", variant(TimecodeRate::fps25)},
        {"timecodeFallbackRate", "8", variant(TimecodeRate::fps25)},
        // integer: whole numbers that fit, held unchecked
        {"qlabPort", "70000", qint64(70000)},
        {"qlabPort", "-5", qint64(-5)},
        {"qlabPort", "5.0", qint64(5)},
        {"qlabPort", "5.5", qint64(53000)},
        {"qlabPort", "\"53001\"", qint64(53000)},
        {"qlabPort", "1e19", qint64(53000)},
        {"qlabPort", "18446744073709551615", qint64(53000)},
        // the channel: lenient, but never beyond what a number can say
        {"inputChannel", "2.9", qint64(2)},
        {"inputChannel", "-1.5", qint64(-1)},
        {"inputChannel", "true", qint64(1)},
        {"inputChannel", "\"3\"", qint64(3)},
        {"inputChannel", "\"3.5\"", qint64(0)},
        {"inputChannel", "1e300", qint64(0)},
        {"inputChannel", "-9.3e18", qint64(0)},
        // real: numbers a double holds exactly
        {"calibrationOffset", "100", 100.0},
        {"calibrationOffset", "-3.25", -3.25},
        {"calibrationOffset", "\"100\"", 120.0},
        {"calibrationOffset", "9007199254740993", 120.0},
        {"elevatedThreshold", "false", 85.0},
        {"highThreshold", "80", 80.0},
        // the graph span the meter can draw, else the default
        {"graphDuration", "600", 600.0},
        {"graphDuration", "10.0", 10.0},
        {"graphDuration", "1e7", 60.0},
        {"graphDuration", "9.99", 60.0},
        {"graphDuration", "-120", 60.0},
        {"graphDuration", "\"120\"", 60.0},
        // brightness: clamped when read
        {"screenBrightness", "0.05", 0.2},
        {"screenBrightness", "3.0", 1.0},
        {"screenBrightness", "0", 0.2},
        {"screenBrightness", "0.7", 0.7},
        // Boolean: a Boolean, or the numbers 0 and 1
        {"qlabEnabled", "0", false},
        {"recordsSessions", "0.0", false},
        {"danteMonitoringEnabled", "2", true},
        {"danteDropoutFlash", "\"false\"", true},
        {"micMonitoringEnabled", "false", false},
        // the one lenient Boolean
        {"unhingedMode", "2", true},
        {"unhingedMode", "0.5", true},
        {"unhingedMode", "\"YES\"", true},
        {"unhingedMode", "\"true\"", true},
        {"unhingedMode", "\"1\"", true},
        {"unhingedMode", "\"no\"", false},
        {"unhingedMode", "\"0\"", false},
        {"unhingedMode", "{}", false},
        // date: only a stored date
        {"calibrationDate", R"({"$date": 757000000.25})", variant(std::optional<Date>(kCalibrated))},
        {"calibrationDate", "\"2024-12-01T10:00:00Z\"", variant(std::optional<Date>())},
        {"calibrationDate", "757000000.25", variant(std::optional<Date>())},
        // correction: data holding a correction that passes its checks
        {"microphoneCorrection", "{\"$data\": \"" + base64(kCorrectionJson) + "\"}", variant(std::optional(kCorrection))},
        {"microphoneCorrection", "{\"$data\": \"" + base64("{\"name\": \"x\"") + "\"}", noCorrection},
        {"microphoneCorrection", "{\"$data\": \"" + base64(R"({"name": "x", "points": [{"frequency": 20, "response": 0}]})") + "\"}", noCorrection},
        {"microphoneCorrection", "{\"$data\": \"" + base64(R"({"name": "x", "points": [{"frequency": 20, "response": 0}, {"frequency": 1000, "response": 45}, {"frequency": 2000, "response": 0}]})") + "\"}", noCorrection},
        {"microphoneCorrection", std::string("\"") + "MK221.txt" + "\"", noCorrection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.json);
        // Each case is a file holding this single key, written raw before the store opens.
        std::string text = std::string("{\"") + c.key + "\": " + c.json + "}";
        writeRaw(text);
        auto settings = open();
        EXPECT_EQ(settings->property(c.key), c.expected);
        // The file must be byte-identical after loading: a value that was read as its default or
        // clamped is not written back.
        EXPECT_EQ(raw().toStdString(), text) << "loading writes nothing back";
    }
}

TEST_F(AppSettingsTest, AStoredBrightnessIsHeldClampedUntilTheNextAssignment)
{
    // A stored 3.0 reads as 1.0, yet the file keeps 3.0 until a setter writes.
    writeRaw(R"({"screenBrightness": 3.0})");
    auto settings = open();
    EXPECT_EQ(settings->screenBrightness(), 1.0);
    EXPECT_EQ(document()["screenBrightness"], 3.0);

    NotifyCounter notices(*settings);
    settings->setScreenBrightness(1.5);
    EXPECT_EQ(settings->screenBrightness(), 1.0);
    EXPECT_EQ(document()["screenBrightness"], 1.0);
    // Once for 1.5, once for the clamped 1.0.
    EXPECT_EQ(notices.count("screenBrightness"), 2);

    // 0.05 is clamped up to the 0.2 floor.
    settings->setScreenBrightness(0.05);
    EXPECT_EQ(settings->screenBrightness(), 0.2);
    EXPECT_EQ(document()["screenBrightness"], 0.2);

    // A NaN assignment ends as 1.0, both in memory and in the file.
    settings->setScreenBrightness(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(settings->screenBrightness(), 1.0);
    EXPECT_EQ(document()["screenBrightness"], 1.0);
}

TEST_F(AppSettingsTest, BrighterAndDimmerStepInPlaceAndAlwaysNotify)
{
    auto settings = open();
    NotifyCounter notices(*settings);

    double expected = 1.0;
    // Eight steps of -0.1 by repeated double addition land at 0.20000000000000015, just above the
    // floor, so none of them is clamped and each notifies once.
    for (int step = 1; step <= 8; ++step) {
        settings->adjustScreenBrightness(-0.1);
        expected += -0.1;
        EXPECT_EQ(settings->screenBrightness(), expected) << step;
    }
    EXPECT_EQ(settings->screenBrightness(), 0.20000000000000015);
    EXPECT_EQ(notices.count("screenBrightness"), 8);
    // The ninth step falls below 0.2 and is clamped, notifying once for the step and again for the
    // clamp: 8 + 2 = 10.
    settings->adjustScreenBrightness(-0.1);
    EXPECT_EQ(settings->screenBrightness(), 0.2);
    EXPECT_EQ(document()["screenBrightness"], 0.2);
    EXPECT_EQ(notices.count("screenBrightness"), 10) << "the step, then the clamp";

    // Eight steps up from 0.2 land at 0.9999999999999999, and the ninth is clamped to 1.0.
    for (int step = 1; step <= 8; ++step)
        settings->adjustScreenBrightness(0.1);
    EXPECT_EQ(settings->screenBrightness(), 0.9999999999999999);
    settings->adjustScreenBrightness(0.1);
    EXPECT_EQ(settings->screenBrightness(), 1.0);
    EXPECT_EQ(document()["screenBrightness"], 1.0);

    // Nothing changes at the end of the range, yet observers hear of the step.
    int before = notices.count("screenBrightness");
    settings->adjustScreenBrightness(0.1);
    EXPECT_EQ(settings->screenBrightness(), 1.0);
    EXPECT_GT(notices.count("screenBrightness"), before);
    // Reopening reads the 1.0 that was written.
    EXPECT_EQ(open()->screenBrightness(), 1.0);
}

TEST_F(AppSettingsTest, NoCorrectionOrOneThatCannotBeEncodedRemovesTheKey)
{
    auto settings = open();
    settings->setMicrophoneCorrection(kCorrection);
    ASSERT_TRUE(document().contains("microphoneCorrection"));
    // Clearing the correction removes its key rather than writing null.
    settings->setMicrophoneCorrection(std::nullopt);
    EXPECT_FALSE(document().contains("microphoneCorrection"));

    // An infinite response cannot be encoded: the store keeps the broken correction in memory but
    // drops the key, so a restart reads no correction.
    MicrophoneCorrection broken("broken.txt", {{20, 0}, {1000, std::numeric_limits<double>::infinity()}, {2000, 0}});
    settings->setMicrophoneCorrection(kCorrection);
    settings->setMicrophoneCorrection(broken);
    EXPECT_EQ(settings->microphoneCorrection(), broken);
    EXPECT_FALSE(document().contains("microphoneCorrection"));
    EXPECT_EQ(open()->microphoneCorrection(), std::nullopt);
}

TEST_F(AppSettingsTest, CanonicallyEquivalentTextIsNoChange)
{
    auto settings = open();
    // The decomposed e plus combining acute is canonically equal to the precomposed é, so the
    // second assignment is no change. Neither is the empty passcode, which equals the default,
    // while plain Regie is a change.
    settings->setStationName(QString::fromUtf8("Re\u0301gie"));
    NotifyCounter notices(*settings);
    settings->setStationName(QString::fromUtf8("R\u00e9gie"));
    settings->setQlabPasscode(QString());
    EXPECT_EQ(notices.count("stationName"), 0);
    EXPECT_EQ(notices.count("qlabPasscode"), 0);
    settings->setStationName(QString::fromUtf8("Regie"));
    EXPECT_EQ(notices.count("stationName"), 1);
}

TEST_F(AppSettingsTest, DerivedValuesFollowTheirSettings)
{
    auto settings = open();
    NotifyCounter notices(*settings);

    // The weighting change and two equal responses give two meterSetting notices, since the
    // repeated response changes nothing.
    settings->setWeighting(FrequencyWeighting::c);
    settings->setResponse(TimeWeighting::slow);
    settings->setResponse(TimeWeighting::slow);
    EXPECT_EQ(settings->meterSetting(), "C / Slow");
    EXPECT_EQ(notices.count("meterSetting"), 2);

    // Thresholds are inclusive: 84.99 is normal, 85 elevated and 95 high, and NaN falls through to
    // normal.
    EXPECT_EQ(settings->levelRange(84.99), LevelRange::normal);
    EXPECT_EQ(settings->levelRange(85), LevelRange::elevated);
    EXPECT_EQ(settings->levelRange(95), LevelRange::high);
    EXPECT_EQ(settings->levelRange(std::numeric_limits<double>::quiet_NaN()), LevelRange::normal);
    // With the elevated threshold above the high one, 96 still reads high and 94 normal, since 94
    // is below both.
    settings->setElevatedThreshold(100);
    EXPECT_EQ(settings->levelRange(96), LevelRange::high);
    EXPECT_EQ(settings->levelRange(94), LevelRange::normal);

    settings->setCalibrationOffset(97.5);
    settings->setCalibrationDate(kCalibrated);
    EXPECT_TRUE(settings->isCalibrated());
    // Resetting sets the offset back to 120 and clears the date. isCalibrated goes true then
    // false, giving two notices, and the offset notifies for 97.5 and for 120. The file keeps 120
    // explicitly and drops calibrationDate.
    settings->resetCalibration();
    EXPECT_EQ(settings->calibrationOffset(), 120.0);
    EXPECT_FALSE(settings->isCalibrated());
    EXPECT_EQ(notices.count("isCalibrated"), 2);
    EXPECT_EQ(notices.count("calibrationOffset"), 2);
    Json file = document();
    EXPECT_EQ(file["calibrationOffset"], 120.0);
    EXPECT_FALSE(file.contains("calibrationDate"));
}

// A secret store with no service behind it, as when no keyring runs.
class UnavailableSecretStore final : public SecretStore {
public:
    void read(const QString&, ReadHandler done) override
    {
        // Answers through a queued call, so the caller hears nothing until the event loop turns,
        // as with the other stores in these tests.
        QMetaObject::invokeMethod(this, [done] { done(SecretStatus::unavailable, QString()); }, Qt::QueuedConnection);
    }
    void write(const QString&, const QString&, Handler done) override { fail(done); }
    void remove(const QString&, Handler done) override { fail(done); }

private:
    void fail(const Handler& done)
    {
        // Failures are reported only when a handler was given.
        if (done)
            QMetaObject::invokeMethod(this, [done] { done(SecretStatus::unavailable); }, Qt::QueuedConnection);
    }
};

// Reads the passcode account by turning the event loop once for the answer. It returns nullopt
// unless the store reports ok, so an unavailable store gives nullopt, not empty text.
std::optional<QString> storedSecret(SecretStore& store)
{
    std::optional<QString> secret;
    store.read(AppSettings::kPasscodeAccount, [&](SecretStatus status, const QString& text) {
        if (status == SecretStatus::ok)
            secret = text;
    });
    QCoreApplication::processEvents();
    return secret;
}

TEST_F(AppSettingsTest, ThePasscodeArrivesFromTheSecretStoreAndGoesBackThere)
{
    secrets->write(AppSettings::kPasscodeAccount, "s3cret");
    AppSettings settings(std::make_shared<SettingsFile>(path()), secrets);
    NotifyCounter notices(settings);
    // The stored passcode arrives only after the event loop turns, and brings one notice.
    EXPECT_EQ(settings.qlabPasscode(), QString()) << "the answer comes from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.qlabPasscode(), "s3cret");
    EXPECT_EQ(notices.count("qlabPasscode"), 1);

    // Typed key by key, it reaches the secret store when the editing ends.
    settings.setQlabPasscode("n");
    settings.setQlabPasscode("n3");
    settings.setQlabPasscode("n3w");
    EXPECT_EQ(storedSecret(*secrets), "s3cret");
    settings.storePasscode();
    EXPECT_EQ(storedSecret(*secrets), "n3w");
    settings.setQlabPasscode("");
    settings.storePasscode();
    EXPECT_EQ(storedSecret(*secrets), "");
    // Quitting stores what was typed, waiting for the secret store's answer.
    settings.setQlabPasscode("l4st");
    // flush() stores the pending passcode; the settings file is still not created, because nothing
    // bound for it changed.
    settings.flush();
    EXPECT_EQ(storedSecret(*secrets), "l4st");
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AppSettingsTest, APasscodeAssignedWhileLoadingWins)
{
    secrets->write(AppSettings::kPasscodeAccount, "old");
    AppSettings settings(std::make_shared<SettingsFile>(path()), secrets);
    // The assignment comes before the queued load answer, which then must not overwrite it with
    // old.
    settings.setQlabPasscode("new");
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.qlabPasscode(), "new");
    settings.storePasscode();
    EXPECT_EQ(storedSecret(*secrets), "new");
}

TEST_F(AppSettingsTest, WithoutAKeychainThePasscodeLivesInMemoryForTheRun)
{
    auto unavailable = std::make_shared<UnavailableSecretStore>();
    auto file = std::make_shared<SettingsFile>(path());
    AppSettings settings(file, unavailable);
    QCoreApplication::processEvents();
    // With the secret store unavailable, the passcode is kept only in memory: flush writes the
    // host, but neither the passcode text nor its key.
    settings.setQlabPasscode("s3cret");
    settings.setQlabHost("qlab.local");
    settings.flush();
    EXPECT_EQ(settings.qlabPasscode(), "s3cret");
    EXPECT_EQ(raw().indexOf("s3cret"), -1);
    EXPECT_FALSE(file->contains("qlabPasscode"));

    AppSettings restarted(std::make_shared<SettingsFile>(path()), unavailable);
    QCoreApplication::processEvents();
    // A restart gets an empty passcode but the stored host.
    EXPECT_EQ(restarted.qlabPasscode(), QString());
    EXPECT_EQ(restarted.qlabHost(), "qlab.local");
}

TEST_F(AppSettingsTest, WithoutAnyStoreNothingIsWritten)
{
    AppSettings inert(nullptr, nullptr);
    inert.setWeighting(FrequencyWeighting::z);
    inert.setQlabPasscode("s3cret");
    // Without stores, values still change in memory: 1.0 - 0.5 gives 0.5, which is above the
    // floor.
    inert.adjustScreenBrightness(-0.5);
    EXPECT_EQ(inert.weighting(), FrequencyWeighting::z);
    EXPECT_EQ(inert.qlabPasscode(), "s3cret");
    EXPECT_EQ(inert.screenBrightness(), 0.5);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AppSettingsTest, ADamagedFileGivesTheDefaultsAndIsKept)
{
    // Truncated JSON loads as defaults, so weighting reads A instead of the C written here.
    writeRaw("{\"weighting\": \"C\",");
    auto settings = open();
    EXPECT_EQ(settings->weighting(), FrequencyWeighting::a);
    settings->setResponse(TimeWeighting::slow);
    // After the next write, the damaged text is found unchanged in a .corrupt file beside the
    // settings, and the new file reads back slow.
    QFile kept(path() + ".corrupt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"weighting\": \"C\",");
    EXPECT_EQ(open()->response(), TimeWeighting::slow);
}

} // namespace
} // namespace viruro

#include "AppSettingsTest.moc"

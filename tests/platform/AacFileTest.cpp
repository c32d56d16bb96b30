/*
 * Tests the AAC writer and reader as a round trip, and the sample rate converter. Helpers build
 * sine tones, measure RMS, read a whole file from sample zero, and copy a file's first bytes to
 * imitate a crash. The tests check the level after encoding, click timing against
 * AacFileWriter::primingSamples, sample-exact seeking, reading of truncated files, AacFileError on
 * bad paths, rates and writes, and halving of the rate.
 */
#include "platform/AacFileReader.h"
#include "platform/AacFileWriter.h"
#include "platform/SampleRateConverter.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/AacFileError.h"

namespace viruro {
namespace {

std::vector<float> sine(double frequency, double amplitude, int rate, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

double rms(std::span<const float> samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    // For a sine of amplitude A this tends to A / sqrt(2): 0.5 gives about 0.3536, the level the
    // tests expect.
    return std::sqrt(sum / double(samples.size()));
}

std::vector<float> readAll(AacFileReader& reader)
{
    // Allocates room for length() samples, then shrinks the vector to the count read() actually
    // returned.
    std::vector<float> samples(static_cast<std::size_t>(reader.length()));
    reader.seek(0);
    samples.resize(reader.read(samples));
    return samples;
}

void copyPrefix(const QString& from, const QString& to, qint64 bytes)
{
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // read(bytes) takes at most that many bytes, so a prefix longer than the file copies the whole
    // file.
    out.write(in.read(bytes));
}

class AacFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(AacFileTest, ToneSurvivesEncodingAtTheRightLevel)
{
    {
        AacFileWriter writer(path("a.aac"), 48000);
        const auto tone = sine(1000, 0.5, 48000, 48000 * 2);
        // 96000 samples are written as 20 blocks of 4800.
        for (std::size_t at = 0; at < tone.size(); at += 4800) // blocks as a capture delivers them
            writer.write(std::span(tone).subspan(at, 4800));
        writer.finish();
    }
    AacFileReader reader(path("a.aac"));
    EXPECT_EQ(reader.sampleRate(), 48000);
    // Length is a whole number of 1024-sample frames, holds 2112 samples ahead of the 96000 of
    // tone, and has less than two frames of padding.
    EXPECT_EQ(reader.length() % 1024, 0);
    EXPECT_GE(reader.length(), 2112 + 96000);
    EXPECT_LT(reader.length(), 2112 + 96000 + 2048);
    const auto samples = readAll(reader);
    ASSERT_EQ(std::ssize(samples), reader.length());
    // The window skips the 2112 leading samples and another 4800, then measures one second of
    // steady tone.
    EXPECT_NEAR(rms(std::span(samples).subspan(2112 + 4800, 48000)), 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_LT(rms(std::span(samples).first(1900)), 1e-3); // priming is silent
}

TEST_F(AacFileTest, ClickReplaysAtItsRecordedTimeWithinAMillisecond)
{
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        const double clickTime = 0.75;
        std::vector<float> audio(static_cast<std::size_t>(rate)); // one second
        // At 48000 Hz the click lands on sample 36000, at 44100 Hz on sample 33075.
        const auto click = static_cast<std::size_t>(std::lround(clickTime * rate));
        audio[click] = 0.9f;
        audio[click + 1] = -0.9f;
        {
            AacFileWriter writer(path("click.aac"), rate);
            writer.write(audio);
            writer.finish();
        }
        AacFileReader reader(path("click.aac"));
        const auto samples = readAll(reader);
        std::size_t loudest = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::abs(samples[i]) > std::abs(samples[loudest]))
                loudest = i;
        // Subtracting primingSamples and dividing by the rate gives seconds; the 0.001 tolerance
        // is 48 samples at 48000 Hz.
        const double heardAt = double(std::int64_t(loudest) - AacFileWriter::primingSamples) / rate;
        EXPECT_NEAR(heardAt, clickTime, 0.001);
    }
}

TEST_F(AacFileTest, SeekLandsOnTheExactSample)
{
    {
        AacFileWriter writer(path("seek.aac"), 48000);
        writer.write(sine(440, 0.3, 48000, 48000));
        writer.write(sine(3000, 0.2, 48000, 48000));
        writer.finish();
    }
    AacFileReader reader(path("seek.aac"));
    const auto all = readAll(reader);
    // The targets sit on both sides of a 1024-sample frame edge, in the middle of the file, and 10
    // samples before its end.
    for (std::int64_t target : {std::int64_t(0), std::int64_t(1), std::int64_t(1023), std::int64_t(1024),
             std::int64_t(50'001), std::int64_t(72'007), reader.length() - 10}) {
        SCOPED_TRACE(target);
        reader.seek(target);
        std::vector<float> part(3000);
        part.resize(reader.read(part));
        // Near the end the read is cut short: from length() - 10 only 10 samples come back.
        ASSERT_EQ(std::ssize(part), std::min<std::int64_t>(3000, reader.length() - target));
        // Noise substitution draws fresh noise after a seek, so samples match closely but not
        // exactly; a shift by one sample of the 3 kHz tone would differ by about 0.08.
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_NEAR(part[i], all[static_cast<std::size_t>(target) + i], 0.01) << i;
        EXPECT_EQ(reader.position(), target + std::ssize(part));
    }
    // A seek past the end leaves nothing to read.
    reader.seek(reader.length() + 5);
    std::vector<float> past(10);
    EXPECT_EQ(reader.read(past), 0u);
}

TEST_F(AacFileTest, FileCutOffMidWriteReadsUpToItsLastWholeFrame)
{
    const auto tone = sine(1000, 0.5, 48000, 4800);
    AacFileWriter writer(path("live.aac"), 48000);
    for (int block = 0; block < 10; ++block)
        writer.write(tone);
    // A crash now: the file holds what each write flushed, and no more.
    copyPrefix(path("live.aac"), path("crash.aac"), QFileInfo(path("live.aac")).size());
    // Dropping the last 100 bytes tears the final frame, and the reader must skip exactly that
    // frame (1024 samples).
    copyPrefix(path("live.aac"), path("torn.aac"), QFileInfo(path("live.aac")).size() - 100);

    AacFileReader crash(path("crash.aac"));
    // At most the frame being filled and the encoder's look-ahead are missing.
    EXPECT_GE(crash.length(), 2112 + 48000 - 3 * 1024);
    const auto samples = readAll(crash);
    EXPECT_NEAR(rms(std::span(samples).subspan(2112 + 4800, 24000)), 0.5 / std::sqrt(2.0), 0.005);

    AacFileReader torn(path("torn.aac"));
    EXPECT_EQ(torn.length(), crash.length() - 1024);
}

TEST_F(AacFileTest, FailuresAreReported)
{
    // A directory named like an AAC file makes both the writer and the reader fail.
    QDir(dir.path()).mkdir("folder.aac");
    EXPECT_THROW(AacFileWriter(path("folder.aac"), 48000), AacFileError);
    EXPECT_THROW(AacFileWriter(path("odd.aac"), 37800), AacFileError); // no AAC rate
    EXPECT_THROW(AacFileReader(path("missing.aac")), AacFileError);
    {
        QFile text(path("text.aac"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not audio at all");
    }
    EXPECT_THROW(AacFileReader(path("text.aac")), AacFileError);
    EXPECT_THROW(AacFileReader(path("folder.aac")), AacFileError);

    // Opening /dev/full succeeds but every write to it fails for lack of space, so the error must
    // surface from write().
    if (QFile::exists("/dev/full")) {
        AacFileWriter full("/dev/full", 48000);
        EXPECT_THROW(
            {
                for (int i = 0; i < 100; ++i)
                    full.write(sine(1000, 0.5, 48000, 4800));
            },
            AacFileError);
    }
}

TEST(SampleRateConverterTest, HalvesTheRateKeepingTheTone)
{
    SampleRateConverter converter(96000, 48000);
    const auto tone = sine(1000, 0.5, 96000, 9600);
    std::vector<float> out;
    std::vector<float> all;
    for (int block = 0; block < 10; ++block) {
        converter.convert(tone, out);
        all.insert(all.end(), out.begin(), out.end());
    }
    // Ten blocks of 9600 samples at 96000 Hz give about 48000 output samples; the tolerance is 64
    // samples.
    EXPECT_NEAR(double(all.size()), 48000.0, 64.0);
    // The first 1000 output samples are skipped before the level is measured.
    EXPECT_NEAR(rms(std::span(all).subspan(1000, 40000)), 0.5 / std::sqrt(2.0), 0.005);
}

} // namespace
} // namespace viruro

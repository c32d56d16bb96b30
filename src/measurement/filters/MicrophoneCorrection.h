#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Json.h"

namespace viruro {

// A measurement microphone's frequency response, read from its maker's correction file.
// The response is always used relative to its value at 1 kHz, so the acoustic calibration
// made at 1 kHz stays valid when a correction is loaded or removed.
struct MicrophoneCorrection {
    struct Point {
        double frequency = 0; // Hz
        double response = 0;  // dB above a flat microphone
        bool operator==(const Point&) const = default;
    };

    // A file too large or a curve too long to be a microphone's is refused before it can
    // slow down every later use of the settings.
    enum class ParseError { noData, tooFewPoints, implausibleValues, fileTooLarge, tooManyPoints };

    // Bytes of a correction file, and points of a curve, beyond which it is refused.
    static constexpr std::size_t maximumFileSize = std::size_t(1) << 20;
    static constexpr std::size_t maximumPointCount = 10'000;

    class ParseFailure : public std::runtime_error {
    public:
        explicit ParseFailure(ParseError error);
        ParseError error() const { return error_; }

    private:
        ParseError error_;
    };

    struct FrequencyRange {
        double lowerBound = 0;
        double upperBound = 0;
        bool operator==(const FrequencyRange&) const = default;
    };

    std::string name;
    std::vector<Point> points; // ascending frequency
    std::optional<double> sensitivityFactor;

    // Sorts the points by ascending frequency (stable).
    MicrophoneCorrection(std::string name, std::vector<Point> points, std::optional<double> sensitivityFactor = {});

    // Reads the text of a correction file: frequency and response columns, comments, an
    // optional "sens factor = …" line. Throws ParseFailure with exactly one error: a text
    // longer than maximumFileSize is fileTooLarge before anything is read, and a curve of
    // more than maximumPointCount points is tooManyPoints once enough points were found.
    static MicrophoneCorrection parsing(std::string_view text, std::string name);

    // The curve in dB, interpolated linearly in log frequency and held flat beyond its ends;
    // 0 for an empty curve.
    double rawResponse(double frequency) const;
    // rawResponse relative to 1 kHz.
    double response(double frequency) const;
    // The power gain that undoes the microphone, with the correction limited to ±20 dB.
    double powerGain(double frequency) const;
    // First to last point; 20 … 20000 Hz without points.
    FrequencyRange frequencyRange() const;

    // {"name", "points": [{"frequency", "response"}…], "sensitivityFactor"?}
    Json toJson() const;
    // The stored form read back and checked as a parsed file is. Nothing when it does not
    // decode or would not pass as a file, so a damaged setting reads as no correction.
    static std::optional<MicrophoneCorrection> fromJson(const Json& json);

    bool operator==(const MicrophoneCorrection&) const = default;
};

} // namespace viruro

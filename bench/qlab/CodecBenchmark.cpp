/*
 * Measures how fast a SLIP-framed byte stream is turned back into OSC messages. typicalStream
 * repeats five framed replies until the stream holds at least 1 MiB. The benchmark keeps one
 * SLIPDecoder for all iterations and feeds it that stream in 64 KiB slices. It decodes each packet
 * the decoder returns with OSCMessage::decode and reports both bytes and messages per second.
 * Slices do not line up with frames, so a frame cut at a slice boundary is only whole after the
 * next feed.
 */
#include <benchmark/benchmark.h>

#include "qlab/OSCMessage.h"
#include "qlab/SLIP.h"
#include "qlab/SLIPDecoder.h"

using namespace viruro;

namespace {

// A stream of the replies QLab sends while cues run: running-cue lists, values answers
// for each cue, heartbeat answers and update notices, framed as on the wire.
Bytes typicalStream()
{
    const std::vector<OSCMessage> replies = {
        {"/reply/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/runningOrPausedCues/shallow",
            {OSCArgument::string(
                R"({"workspace_id":"4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F","address":"/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/runningOrPausedCues/shallow","status":"ok","data":[{"uniqueID":"A1B2C3D4-0001","number":"12","name":"Storm rumble","type":"Audio","colorName":"none","flagged":false,"armed":true},{"uniqueID":"A1B2C3D4-0002","number":"12.5","name":"House to half","type":"Light","colorName":"red","flagged":false,"armed":true}]})")}},
        {"/reply/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/cue_id/A1B2C3D4-0001/valuesForKeys",
            {OSCArgument::string(
                R"({"workspace_id":"4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F","address":"/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/cue_id/A1B2C3D4-0001/valuesForKeys","status":"ok","data":{"number":"12","name":"Storm rumble","type":"Audio","parent":"F00D","isPaused":false,"actionElapsed":12.345,"currentDuration":93.5,"duration":93.5}})")}},
        {"/reply/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/thump",
            {OSCArgument::string(R"({"workspace_id":"4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F","address":"/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/thump","status":"ok","data":"thump"})")}},
        {"/update/workspace/4F2A1C3E-8B7D-4E21-9C55-0A1B2C3D4E5F/cue_id/A1B2C3D4-0001", {}},
        {"/qlab/event/workspace/cue/start",
            {OSCArgument::string("12"), OSCArgument::string("Storm rumble"), OSCArgument::string("A1B2C3D4-0001"),
                OSCArgument::string("Audio")}},
    };
    Bytes stream;
    // The whole set of five is appended each round until the size reaches 1 << 20 = 1,048,576
    // bytes, so the stream overshoots by less than one round and ends on a frame end.
    while (stream.size() < (1u << 20)) {
        for (const OSCMessage& reply : replies) {
            // Each message is encoded to OSC bytes and then framed on its own, so every reply is
            // one frame on the stream.
            Bytes framed = SLIP::encode(*reply.encoded());
            stream.insert(stream.end(), framed.begin(), framed.end());
        }
    }
    return stream;
}

// Decodes the stream in 64 KiB chunks, as the QLab link receives it.
void SLIPAndOSCDecode(benchmark::State& state)
{
    const Bytes stream = typicalStream();
    const std::size_t chunk = 65536;
    SLIPDecoder decoder(4 * 1024 * 1024);
    std::size_t messages = 0;
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < stream.size(); offset += chunk) {
            // The last piece holds whatever is left. For a stream of 1,050,000 bytes, sixteen full
            // pieces cover 1,048,576 bytes and a seventeenth piece carries 1,424.
            ByteView piece = ByteView(stream).subspan(offset, std::min(chunk, stream.size() - offset));
            for (const Bytes& packet : decoder.feed(piece)) {
                auto message = OSCMessage::decode(packet);
                // This keeps the decoded message from being discarded as unused, so decoding is
                // actually timed.
                benchmark::DoNotOptimize(message);
                ++messages;
            }
        }
    }
    // Throughput counts the framed bytes on the stream, escapes and frame ends included, once per
    // iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    // The count accumulates over all iterations, and kIsRate divides it by the elapsed time,
    // giving messages per second.
    state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(SLIPAndOSCDecode)->Unit(benchmark::kMillisecond);

} // namespace

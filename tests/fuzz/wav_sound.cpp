// The WAV reader of the sound archives: arbitrary bytes as one "Wave" entry of
// an archive, read back as the 44-byte-header PCM the mixer takes.
//
// The engine's file layer is compiled in here; the target links the platform
// for the log and the image store those sources use.
#include <cstdint>

#include "engine/files/vfs.cpp"
// vfs.cpp comes first: assets.cpp reads archives through it.
#include "base/bytes.hpp"
#include "engine/files/assets.cpp"
#include "platform/log.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/omt_writer.hpp"
#include "tools/wav_writer.hpp"

namespace {

vask::fuzz::Bytes tone(uint16_t channels, uint32_t rate, uint16_t bits, size_t frames)
{
    vask::fuzz::Bytes samples(frames * channels * bits / 8);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37);
    return vask::write_pcm_wav(channels, rate, bits, samples);
}

// The Wave entries of the sample game's sound archives, one seed each.
vask::fuzz::Seeds sample_waves(const std::filesystem::path& file)
{
    vask::fuzz::Seeds out;
    auto archive = vask::parse_omt(vask::fuzz::read_all(file));
    if (!archive) return out;
    for (const auto& e : archive->entries) {
        if (vask::type_code_view(e.type_code) != "Wave") continue;
        auto bytes = vask::resource_data(*archive, e);
        out.emplace_back(e.name, vask::fuzz::Bytes(bytes.begin(), bytes.end()));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::set_log_level(vask::LogLevel::off);
    vask::fuzz::Seeds seeds = {
        {"mono16", tone(1, 22050, 16, 400)},
        {"stereo8", tone(2, 11025, 8, 301)},
        {"extra-chunks", vask::write_riff_wave({{"LIST", {1, 2, 3}, {}},
                                                vask::wav_format_chunk(1, 1, 8000, 16, {0, 0}),
                                                {"fact", {4, 0, 0, 0}, {}},
                                                {"data", vask::fuzz::Bytes(101, 9), {}}})},
        {"adpcm", vask::write_riff_wave({vask::wav_format_chunk(2, 1, 22050, 4), {"data", {1, 2, 3, 4}, {}}})},
        {"data-too-long",
         vask::write_riff_wave({vask::wav_format_chunk(1, 2, 44100, 16), {"data", vask::fuzz::Bytes(16, 1), 1000000}})},
    };
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        const auto scratch = std::filesystem::temp_directory_path() / ("vask-fuzz-wav-" + std::to_string(getpid()));
        vask::write_sample_game(scratch);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
            if (entry.path().extension() == ".omt" && entry.path().parent_path().filename() == "Sounds")
                for (auto& s : sample_waves(entry.path())) seeds.push_back(std::move(s));
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 20, {}, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto archive = vask::parse_omt(vask::write_omt({{"Wave", 1, "sound", vask::fuzz::Bytes(data, data + size)}}));
    if (!archive) __builtin_trap();
    const vask::SoundBytes wav = vask::load_wav_sound(*archive, "SOUND");
    if (!wav) return 0;
    // What comes out is always a plain PCM file of whole blocks.
    const auto& w = *wav;
    if (w.size() < 44) __builtin_trap();
    const uint32_t data_size = vask::load_le<uint32_t>(w.data() + 40);
    const uint16_t block = std::max<uint16_t>(vask::load_le<uint16_t>(w.data() + 32), 1);
    if (data_size != w.size() - 44 || data_size % block != 0) __builtin_trap();
    return 0;
}

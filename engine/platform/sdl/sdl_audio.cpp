/*
 * Opens an SDL output device that pulls its sound out of a mixer. open() starts SDL's audio
 * subsystem, opens the device paused, records what SDL granted and then lets it run. From there
 * SDL calls callback() on its own thread, which has the mixer fill each buffer.
 * open_audio_device() turns a failure into a log line and a null backend, so its caller gets a
 * usable object either way.
 */
#include "engine/platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"

namespace engine::platform {

namespace {

mixer::options mixer_options(const audio_device_options& o) {
    mixer::options m;
    m.sample_rate = o.sample_rate;
    return m;
}

}  // namespace

sdl_audio_device::sdl_audio_device(const audio_device_options& options) : mixer_(mixer_options(options)) {}

sdl_audio_device::~sdl_audio_device() {
    // 0 means that open() failed, and that path has already quit the audio subsystem.
    if (device_ != 0) {
        // Waits for a running callback to return; after this nobody touches the mixer.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void sdl_audio_device::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* d = static_cast<sdl_audio_device*>(self);
    // A frame is one sample for every channel: 4096 bytes / 4 / 2 channels = 512 frames.
    const int frames = bytes / int(sizeof(float)) / d->channels_;
    d->mixer_.render(reinterpret_cast<float*>(stream), frames, d->channels_);
    // Relaxed order is enough, since the counter guards no other data.
    d->frames_.fetch_add(std::uint64_t(frames), std::memory_order_relaxed);
}

std::unique_ptr<sdl_audio_device> sdl_audio_device::open(const audio_device_options& options,
                                                         std::string& problem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = std::string("SDL audio could not start: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<sdl_audio_device> d(new sdl_audio_device(options));
    SDL_AudioSpec want{};
    want.freq = options.sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(options.channels);
    want.samples = Uint16(options.buffer_frames);
    want.callback = &sdl_audio_device::callback;
    // The callback keeps this raw pointer; moving the unique_ptr to the caller does not move the
    // object.
    want.userdata = d.get();
    SDL_AudioSpec have{};
    // Rate and format stay ours (SDL converts if the hardware differs); any channel count
    // is fine since every channel gets the same mix.
    d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (d->device_ == 0) {
        problem = std::string("no audio device could be opened: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    d->channels_ = have.channels;
    d->buffer_frames_ = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    d->driver_ = driver ? driver : "unknown";
    // SDL opens devices paused, so the callback cannot run before channels_ is set above.
    SDL_PauseAudioDevice(d->device_, 0);
    return d;
}

std::unique_ptr<audio_backend> open_audio_device(debug_log& log, const audio_device_options& options) {
    std::string problem;
    auto device = sdl_audio_device::open(options, problem);
    if (!device) {
        log.write("audio: " + problem + "; the game runs without sound");
        return std::make_unique<null_audio_backend>();
    }
    log.write("audio: " + device->driver() + " device, " + std::to_string(device->sample_rate()) + " Hz, " +
              std::to_string(device->channels()) + " channels, " + std::to_string(device->buffer_frames()) +
              "-frame buffer");
    return device;
}

}  // namespace engine::platform

#include "engine/platform/web/web_audio.h"

#include <emscripten.h>

#include <string>

#include "engine/core/log.h"

namespace engine::platform {

namespace {

constexpr int buffer_frames = 1024;  // ~21 ms at 48 kHz; the smallest Chromium on Android keeps up with
float mix_buffer[buffer_frames];

}  // namespace

// Builds context -> processor -> analyser -> destination; returns the context's rate, 0
// without Web Audio.
// clang-format off
EM_JS(int, starward_audio_create, (int frames, void* device, float* buffer), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let context;
    try {
        context = new Context({sampleRate : 48000, latencyHint : "interactive"});
    } catch (e) {
        context = new Context();
    }
    const processor = context.createScriptProcessor(frames, 0, 2);
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    const audio = {context : context, processor : processor, analyser : analyser, peak : 0, frames : 0};
    processor.onaudioprocess = function(event) {
        Module["_starward_audio_render"](device, frames);
        const mono = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + frames);
        const out = event.outputBuffer;
        for (let c = 0; c < out.numberOfChannels; ++c) out.getChannelData(c).set(mono);
        let peak = 0;
        for (let i = 0; i < frames; ++i) peak = Math.max(peak, Math.abs(mono[i]));
        audio.peak = Math.max(audio.peak, peak);
        audio.frames += frames;
    };
    processor.connect(analyser);
    analyser.connect(context.destination);
    Module["starwardAudio"] = audio;
    return context.sampleRate | 0;
});
// clang-format on

// clang-format off
EM_JS(void, starward_audio_resume, (), {
    const audio = Module["starwardAudio"];
    if (audio && audio.context.state != "running") audio.context.resume().catch(function() {});
});
// clang-format on

// clang-format off
EM_JS(void, starward_audio_suspend, (), {
    const audio = Module["starwardAudio"];
    if (audio && audio.context.state == "running") audio.context.suspend().catch(function() {});
});
// clang-format on

// clang-format off
EM_JS(void, starward_audio_close, (), {
    const audio = Module["starwardAudio"];
    if (!audio) return;
    audio.processor.onaudioprocess = null;
    audio.context.close().catch(function() {});
    Module["starwardAudio"] = null;
});
// clang-format on

std::unique_ptr<web_audio_device> web_audio_device::open(debug_log& log) {
    // The device pointer is bound before the graph runs: the callback only starts once the
    // context is resumed, after this returns.
    std::unique_ptr<web_audio_device> device(new web_audio_device(48000));
    const int rate = starward_audio_create(buffer_frames, device.get(), mix_buffer);
    if (rate <= 0) {
        log.write("audio: this browser has no Web Audio; the game runs silent");
        return nullptr;
    }
    if (rate != 48000) {
        // The context would not take 48 kHz: mix at its rate instead (the mixer resamples).
        starward_audio_close();
        device.reset(new web_audio_device(rate));
        starward_audio_create(buffer_frames, device.get(), mix_buffer);
    }
    log.write("audio: Web Audio at " + std::to_string(rate) + " Hz, " + std::to_string(buffer_frames) +
              " frames per buffer; starts with the first tap");
    return device;
}

web_audio_device::web_audio_device(int sample_rate) : mixer_(mixer::options{.sample_rate = sample_rate}) {}

web_audio_device::~web_audio_device() {
    starward_audio_close();
}

void web_audio_device::resume() {
    starward_audio_resume();
}
void web_audio_device::suspend() {
    starward_audio_suspend();
}

}  // namespace engine::platform

extern "C" EMSCRIPTEN_KEEPALIVE void starward_audio_render(void* device, int frames) {
    static_cast<engine::platform::web_audio_device*>(device)->render(engine::platform::mix_buffer, frames);
}

// Sound recipes: how a clip is made, read from a JSON file (the game's is data/sounds.json).
// A recipe is either a stack of layers (an effect: a laser, a hit, an explosion, a drone
// loop) or a piece of music (instruments, patterns of notes and drum hits, and a song
// that strings the patterns together). render() turns a recipe into an audio_clip.
//
// File format (every key except "sounds" is optional unless noted; times in seconds):
//
//   { "sample_rate": 48000,
//     "sounds": { "<clip name>": <sound>, ... } }          // kept in file order
//
//   <sound>  = { "layers": [<layer>...] | "music": <music>,  // exactly one of the two
//                "length": s,          // clip length (required for a loop effect)
//                "loop": bool,         // content wraps round so the clip loops seamlessly;
//                                      // music defaults to true, effects to false
//                "peak": 0.9,          // an effect is scaled to this peak
//                "gain": 1,            // music only: the level of its mix. Music is played
//                                      // as a stream, made as it sounds, so it cannot be
//                                      // scaled to a peak; the shipped pieces' gains put
//                                      // their peaks near 0.8 (a test checks them)
//                "tail": s,            // extra time after the last layer (default: what
//                                      // the effects need to ring out)
//                "effects": [<effect>...] }
//
//   <layer>  = { "wave": "sine|saw|square|triangle|noise",   // required
//                "freq": hz | [from, to],   // required for tones outside music, where a
//                                            // layer without it takes the note's pitch;
//                                            // noise: sample-and-hold rate, absent: white
//                "sweep": s, "curve": "exp|linear",   // how long / how the freq moves
//                "transpose": semitones,   // shifts the freq or the note's pitch
//                "pulse": 0.5,             // square duty
//                "detune": [cents...],     // unison copies
//                "vibrato": [hz, semitones], "tremolo": [hz, depth 0..1],
//                "start": s, "length": s,  // onset and gate; the gate defaults to the rest
//                                          // of the clip, or the note's length in music
//                "env": [attack, decay, sustain, release],
//                "gain": 1, "drive": 0,
//                "filter": { "type": "lowpass|highpass|bandpass", "freq": hz | [from, to],
//                            "q": 0.707, "poles": 1|2 },
//                "repeat": { "count": n, "every": s, "decay": 1, "transpose": semitones } }
//   In a loop, a layer whose gate covers the whole loop is a drone: it is held at a
//   constant level and cross-faded into itself at the seam; its steady frequencies and
//   wobble rates are nudged to whole cycles per loop. So the copies of a detuned drone
//   beat a whole number of times per loop: a slow detune swells and dips once a pass,
//   which is heard as a pulse at the loop's length (use it on short, fast-beating layers).
//   A loop's mean (DC) is taken out before its peak is set.
//
//   <effect> = { "type": "lowpass|highpass|bandpass", "freq": hz, "q": q, "poles": 1|2 }
//            | { "type": "drive", "amount": a }
//            | { "type": "echo", "delay": s, "feedback": f, "mix": m }
//            | { "type": "reverb", "size": 0..1, "damping": 0..1, "mix": m }
//
//   <music>  = { "bpm": n, "steps_per_beat": 4, "swing": 0..0.5,
//                "instruments": { "<name>": { "layers": [<layer>...], "gain": 1,
//                                             "note": "C4", "gate": 1 } },
//                "patterns": { "<name>": { "<instrument>": "<steps>", ... } },
//                "song": [ "<pattern>" | ["<pattern>", ...], ... ],   // one section each
//                "effects": [<effect>...] }
//   Steps are whitespace-separated tokens: a note "A2", "C#4", "Bb3"; a chord "A3:m7"
//   (maj m 7 maj7 m7 sus2 sus4 dim aug 5 add9 m9); "-" holds the previous note one more
//   step; "." rests; a run of x, X and . is one step per character (x a hit, X an accented
//   hit at the instrument's "note"); "|" is a bar line and is ignored. A track shorter than
//   its pattern repeats to fill it; a section lasts as long as its longest pattern, and
//   shorter ones repeat to fill it; either way the lengths must divide. Like a drum machine
//   playing samples, every note of one instrument with the same pitch and length sounds
//   the same (noise included).
//
// Errors name the file, the entry and what is wrong, and the whole file is rejected.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth/dsp.h"
#include "engine/data/data_file.h"

namespace engine::synth {

// "data/sounds.json: sounds.basic_laser.layers[1].filter: "q" must lie between 0.1 and 30".
class recipe_error : public data_error {
public:
    using data_error::data_error;
};

struct filter_spec {
    filter_type type = filter_type::lowpass;
    int poles = 2;
    float from = 1000, to = 1000;
    float q = 0.707f;
};

struct layer_spec {
    waveform wave = waveform::sine;
    bool has_freq = false;
    float freq_from = 0, freq_to = 0;
    float sweep = -1;  // seconds; negative: over the whole gate
    bool exponential = true;
    float transpose = 0;
    float pulse = 0.5f;
    std::vector<float> detune_cents;
    float vibrato_rate = 0, vibrato_depth = 0;
    float tremolo_rate = 0, tremolo_depth = 0;
    float start = 0;
    float length = -1;  // negative: the default gate
    adsr env;
    float gain = 1;
    float drive = 0;
    std::optional<filter_spec> filter;
    int repeat_count = 1;
    float repeat_every = 0, repeat_decay = 1, repeat_transpose = 0;
};

struct effect_spec {
    enum class kind { filter, drive, echo, reverb };
    kind type = kind::drive;
    filter_spec filter;
    float amount = 0;                                  // drive
    float delay = 0.25f, feedback = 0.3f, mix = 0.3f;  // echo (mix also for reverb)
    float size = 0.5f, damping = 0.4f;                 // reverb
};

struct note_event {
    int step = 0;
    int steps = 1;             // how long the note is held, in steps
    std::vector<float> freqs;  // empty: a hit at the instrument's note
    float velocity = 1;
};

struct instrument_spec {
    std::vector<layer_spec> layers;
    float gain = 1;
    float default_freq = 261.6256f;
    float gate = 1;  // fraction of the note's length the gate is held
};

struct pattern_spec {
    int steps = 0;
    std::vector<std::pair<std::string, std::vector<note_event>>> tracks;  // by instrument
};

struct music_spec {
    float bpm = 120;
    int steps_per_beat = 4;
    float swing = 0;
    std::map<std::string, instrument_spec> instruments;
    std::map<std::string, pattern_spec> patterns;
    std::vector<std::vector<std::string>> song;
    std::vector<effect_spec> effects;
};

struct sound_recipe {
    std::string name;
    std::vector<layer_spec> layers;
    std::optional<music_spec> music;
    float length = -1;  // negative: from the content
    bool loop = false;
    float peak = 0.9f;  // effects: the finished clip is scaled to this peak
    float gain = 1;     // music: the level of the whole mix (streamed, it has no peak to scale to)
    float tail = -1;    // negative: from the effects
    std::vector<effect_spec> effects;
};

struct recipe_book {
    int sample_rate = 48000;
    std::vector<sound_recipe> sounds;  // in file order
    const sound_recipe* find(std::string_view name) const;
};

// Parses a whole recipe file; `source` names it in error messages. Throws recipe_error.
recipe_book parse_recipes(std::string_view json_text, std::string_view source);

// Reads and parses a recipe file. Throws recipe_error (also when it cannot be read).
recipe_book load_recipes(const std::string& path);

// Synthesises one clip whole, in float, and holds it as 16-bit samples (an effect is set to
// its peak first). Deterministic: the same recipe gives the same samples. For
// music this is one pass as its stream plays it (see stream.h), for tests and tools; the
// game streams music instead. `threads` is kept for callers and no longer used.
audio_clip render(const sound_recipe& recipe, int sample_rate, int threads = 1);

// Seconds of music a recipe's song lasts (0 for an effect).
double music_length_seconds(const sound_recipe& recipe);

}  // namespace engine::synth

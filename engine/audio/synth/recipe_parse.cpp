// Reading recipe files. Strict on purpose: an unknown key or a value out of range is an
// error naming the file and the entry, so that a typo in a recipe never turns silently
// into a default.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/synth/recipe.h"

namespace engine::synth {

namespace {

using json = nlohmann::ordered_json;

// Carries the name of the source and the path of the entry being read, so that a failed check deep
// inside a recipe can say where it happened. The getters test the JSON type and the range before
// they return a value; only a scope changes the path. They look keys up in an object, so
// require_object() comes first.
class reader {
public:
    explicit reader(std::string_view source) : source_(source) {}

    [[noreturn]] void fail(const std::string& what) const {
        std::string entry;
        // Parts are joined with dots, except before one that begins with a bracket: "sounds.zap",
        // "layers[1]" and "filter" give "sounds.zap.layers[1].filter".
        for (const auto& p : path_) entry += (entry.empty() || p.front() == '[' ? "" : ".") + p;
        throw recipe_error(std::string(source_), entry, what);
    }

    // Names the entry being read for as long as the scope lives.
    class scope {
    public:
        // Scopes must nest, as the destructor drops whatever part is last. When fail() throws, the
        // entry text is already built, so the unwinding scopes cannot shorten it. Copying is
        // deleted because a copy would pop a second part.
        scope(reader& r, std::string part) : r_(r) { r_.path_.push_back(std::move(part)); }
        ~scope() { r_.path_.pop_back(); }
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        reader& r_;
    };

    void require_object(const json& j, std::string_view what) const {
        if (!j.is_object()) fail(std::string(what) + " must be a JSON object");
    }

    // Compares by exact spelling and stops at the first key not in the list. Call it after
    // require_object(): for an array, items() yields the indices as keys and the message would be
    // misleading.
    void check_keys(const json& j, std::initializer_list<std::string_view> allowed) const {
        for (const auto& [key, value] : j.items()) {
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
                std::string list;
                for (auto a : allowed) {
                    if (!list.empty()) list += ", ";
                    list += a;
                }
                std::string message = "unknown key \"" + key;
                message.append("\" (known: ").append(list).append(")");
                fail(message);
            }
        }
    }

    // The fallback is returned without a range check, which lets callers use a value outside the
    // range to mean "not given", such as -1 for a length. A key that is present with null is not
    // absent: it fails as not a number.
    float number(const json& j, const char* key, float fallback, float low, float high) const {
        if (!j.contains(key)) return fallback;
        return number_value(j.at(key), key, low, high);
    }

    float number_value(const json& v, const std::string& key, float low, float high) const {
        if (!v.is_number()) fail("\"" + key + "\" must be a number");
        // The range is tested on the double, before the narrowing to float, so a value too large
        // for a float is reported and not turned into infinity.
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < low || d > high) {
            std::ostringstream s;
            s << "\"" << key << "\" must lie between " << low << " and " << high << " (got " << d << ")";
            fail(s.str());
        }
        return float(d);
    }

    int integer(const json& j, const char* key, int fallback, int low, int high) const {
        if (!j.contains(key)) return fallback;
        const auto& v = j.at(key);
        // A number written with a decimal point, such as 4.0, is refused too. The value is then
        // compared as a long long, so one beyond int's range is not cut down before the test.
        if (!v.is_number_integer()) fail(std::string("\"") + key + "\" must be a whole number");
        const long long n = v.get<long long>();
        if (n < low || n > high)
            fail(std::string("\"") + key + "\" must lie between " + std::to_string(low) + " and " +
                 std::to_string(high) + " (got " + std::to_string(n) + ")");
        return int(n);
    }

    bool boolean(const json& j, const char* key, bool fallback) const {
        if (!j.contains(key)) return fallback;
        if (!j.at(key).is_boolean()) fail(std::string("\"") + key + "\" must be true or false");
        return j.at(key).get<bool>();
    }

    // The key must exist, or at() throws the JSON library's own exception instead of a
    // recipe_error; callers test contains() first.
    std::string text(const json& j, const char* key) const {
        if (!j.at(key).is_string()) fail(std::string("\"") + key + "\" must be a string");
        return j.at(key).get<std::string>();
    }

    // A number, or a [from, to] pair for something that moves.
    void range(const json& j, const char* key, float low, float high, float& from, float& to) const {
        // A single number sets both ends to the same value, so from == to means that nothing
        // moves. The key must be present, as for text().
        const auto& v = j.at(key);
        if (v.is_array()) {
            if (v.size() != 2) fail(std::string("\"") + key + "\" must be a number or a [from, to] pair");
            from = number_value(v[0], key, low, high);
            to = number_value(v[1], key, low, high);
        } else {
            from = to = number_value(v, key, low, high);
        }
    }

    std::vector<float> numbers(const json& j, const char* key, std::size_t count, float low,
                               float high) const {
        // A count of 0 accepts a list of any length, the empty one included; a caller that cares
        // must check the size itself. All the values share one range, so a tighter limit on one of
        // them is also the caller's job.
        const auto& v = j.at(key);
        if (!v.is_array() || (count && v.size() != count))
            fail(std::string("\"") + key + "\" must be a list of " +
                 (count ? std::to_string(count) + " numbers" : std::string("numbers")));
        std::vector<float> out;
        for (const auto& x : v) out.push_back(number_value(x, key, low, high));
        return out;
    }

private:
    // A view, not a copy: the text it points at must outlive the reader.
    std::string_view source_;
    // The open scopes' parts, outermost first; empty while the document itself is being parsed.
    std::vector<std::string> path_;
};

constexpr float max_seconds = 600;
// A fixed ceiling for every "freq", whatever sample rate the file sets.
constexpr float max_hz = 24000;

filter_type parse_filter_type(const reader& r, const std::string& name) {
    if (name == "lowpass") return filter_type::lowpass;
    if (name == "highpass") return filter_type::highpass;
    if (name == "bandpass") return filter_type::bandpass;
    // fail() is marked noreturn, so no value has to be returned after it.
    r.fail("filter \"type\" must be lowpass, highpass or bandpass (got \"" + name + "\")");
}

// The filter keys, shared by a layer's "filter" object and the filter effects.
filter_spec parse_filter_body(const reader& r, const json& j) {
    // Relies on the caller to have checked that j is an object with known keys. A [from, to] pair
    // is accepted here for both uses; parse_effects() turns a moving one down afterwards.
    filter_spec f;
    if (!j.contains("type")) r.fail("missing \"type\"");
    f.type = parse_filter_type(r, r.text(j, "type"));
    if (!j.contains("freq")) r.fail("missing \"freq\"");
    r.range(j, "freq", 10, max_hz, f.from, f.to);
    f.q = r.number(j, "q", f.q, 0.1f, 30);
    f.poles = r.integer(j, "poles", 2, 1, 2);
    return f;
}

filter_spec parse_filter(reader& r, const json& j) {
    // Opened before the checks, so that even "must be a JSON object" is reported against the
    // filter and not its layer.
    reader::scope s(r, "filter");
    r.require_object(j, "\"filter\"");
    r.check_keys(j, {"type", "freq", "q", "poles"});
    return parse_filter_body(r, j);
}

waveform parse_wave(const reader& r, const std::string& name) {
    if (name == "sine") return waveform::sine;
    if (name == "saw") return waveform::saw;
    if (name == "square") return waveform::square;
    if (name == "triangle") return waveform::triangle;
    if (name == "noise") return waveform::noise;
    r.fail("\"wave\" must be one of sine, saw, square, triangle, noise (got \"" + name + "\")");
}

// Checks only what holds for a layer anywhere. Whether "freq" and "length" may be left out depends
// on where the layer stands, so has_freq and a negative length record their absence, and
// parse_sound() decides for effects.
layer_spec parse_layer(reader& r, const json& j) {
    r.require_object(j, "a layer");
    r.check_keys(j, {"wave", "freq", "sweep", "curve", "transpose", "pulse", "detune", "vibrato", "tremolo",
                     "start", "length", "env", "gain", "drive", "filter", "repeat"});
    layer_spec l;
    if (!j.contains("wave")) r.fail("missing \"wave\"");
    l.wave = parse_wave(r, r.text(j, "wave"));
    if (j.contains("freq")) {
        l.has_freq = true;
        r.range(j, "freq", 0.01f, max_hz, l.freq_from, l.freq_to);
    }
    l.sweep = r.number(j, "sweep", -1, 0.0001f, max_seconds);
    if (j.contains("curve")) {
        const auto c = r.text(j, "curve");
        if (c != "exp" && c != "linear") r.fail("\"curve\" must be exp or linear (got \"" + c + "\")");
        l.exponential = c == "exp";
    }
    l.transpose = r.number(j, "transpose", 0, -96, 96);
    l.pulse = r.number(j, "pulse", 0.5f, 0.05f, 0.95f);
    if (j.contains("detune")) {
        // Any number of values passes numbers(), so the size is checked next. An empty list is an
        // error; to have no detuning, leave the key out. The limits are an octave either way, 1200
        // cents.
        l.detune_cents = r.numbers(j, "detune", 0, -1200, 1200);
        if (l.detune_cents.empty() || l.detune_cents.size() > 8) r.fail("\"detune\" must hold 1 to 8 values");
    }
    if (j.contains("vibrato")) {
        const auto v = r.numbers(j, "vibrato", 2, 0, 100);
        l.vibrato_rate = v[0];
        l.vibrato_depth = v[1];
    }
    if (j.contains("tremolo")) {
        const auto v = r.numbers(j, "tremolo", 2, 0, 100);
        // Both values were read with the rate's range of 0 to 100; the depth is a fraction and
        // needs its own limit.
        if (v[1] > 1) r.fail("\"tremolo\" depth must lie between 0 and 1");
        l.tremolo_rate = v[0];
        l.tremolo_depth = v[1];
    }
    l.start = r.number(j, "start", 0, 0, max_seconds);
    l.length = r.number(j, "length", -1, 0, max_seconds);
    if (j.contains("env")) {
        // Four values or none: a shorter list is an error, not filled up with defaults. Sustain is
        // a level among three times, so it is read with their range and then held to 1.
        const auto e = r.numbers(j, "env", 4, 0, max_seconds);
        if (e[2] > 1) r.fail("\"env\" sustain (third value) must lie between 0 and 1");
        l.env = {e[0], e[1], e[2], e[3]};
    }
    l.gain = r.number(j, "gain", 1, 0, 16);
    l.drive = r.number(j, "drive", 0, 0, 100);
    if (j.contains("filter")) l.filter = parse_filter(r, j.at("filter"));
    if (j.contains("repeat")) {
        reader::scope s(r, "repeat");
        const auto& rep = j.at("repeat");
        r.require_object(rep, "\"repeat\"");
        r.check_keys(rep, {"count", "every", "decay", "transpose"});
        l.repeat_count = r.integer(rep, "count", 1, 1, 1000);
        // Required as soon as "repeat" is present, even when the count is left at 1, so the
        // fallback of 0 below is never used.
        if (!rep.contains("every")) r.fail("missing \"every\"");
        l.repeat_every = r.number(rep, "every", 0, 0.0001f, max_seconds);
        l.repeat_decay = r.number(rep, "decay", 1, 0, 4);
        l.repeat_transpose = r.number(rep, "transpose", 0, -48, 48);
    }
    return l;
}

// Serves effects and instruments alike. The scope is opened anew for each element, so an error
// names layers[i], while a wrong or empty list is reported against the entry that holds it.
std::vector<layer_spec> parse_layers(reader& r, const json& j) {
    if (!j.is_array() || j.empty()) r.fail("\"layers\" must be a non-empty list");
    std::vector<layer_spec> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        reader::scope s(r, "layers[" + std::to_string(i) + "]");
        out.push_back(parse_layer(r, j[i]));
    }
    return out;
}

// Keeps the effects in file order and, unlike parse_layers(), accepts an empty list.
std::vector<effect_spec> parse_effects(reader& r, const json& j) {
    if (!j.is_array()) r.fail("\"effects\" must be a list");
    std::vector<effect_spec> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        reader::scope s(r, "effects[" + std::to_string(i) + "]");
        const auto& e = j[i];
        r.require_object(e, "an effect");
        if (!e.contains("type")) r.fail("missing \"type\"");
        // The type is read before the keys are checked because it decides which keys are known:
        // "delay" is fine for an echo and an error for a reverb. Fields of the other kinds keep
        // their defaults.
        const auto type = r.text(e, "type");
        effect_spec fx;
        if (type == "lowpass" || type == "highpass" || type == "bandpass") {
            r.check_keys(e, {"type", "freq", "q", "poles"});
            fx.type = effect_spec::kind::filter;
            fx.filter = parse_filter_body(r, e);
            // Exact comparison is enough, since range() stores one value in both for a plain
            // number. A pair of equal values passes as well.
            if (fx.filter.from != fx.filter.to) r.fail("an effect filter has one \"freq\", not a sweep");
        } else if (type == "drive") {
            r.check_keys(e, {"type", "amount"});
            fx.type = effect_spec::kind::drive;
            // A drive effect without an "amount" gets 1 here, not the 0 that effect_spec starts
            // with.
            fx.amount = r.number(e, "amount", 1, 0, 100);
        } else if (type == "echo") {
            r.check_keys(e, {"type", "delay", "feedback", "mix"});
            fx.type = effect_spec::kind::echo;
            fx.delay = r.number(e, "delay", fx.delay, 0.001f, 5);
            // Held below 1 because each repeat is the last one times this factor; at 1 the echo
            // would never die away.
            fx.feedback = r.number(e, "feedback", fx.feedback, 0, 0.95f);
            fx.mix = r.number(e, "mix", fx.mix, 0, 2);
        } else if (type == "reverb") {
            r.check_keys(e, {"type", "size", "damping", "mix"});
            fx.type = effect_spec::kind::reverb;
            fx.size = r.number(e, "size", fx.size, 0, 1);
            fx.damping = r.number(e, "damping", fx.damping, 0, 1);
            fx.mix = r.number(e, "mix", fx.mix, 0, 2);
        } else {
            r.fail("\"type\" must be lowpass, highpass, bandpass, drive, echo or reverb (got \"" + type +
                   "\")");
        }
        out.push_back(fx);
    }
    return out;
}

// "A4" -> 440 Hz. Returns false if the text is not a note name.
bool parse_note(std::string_view t, float& freq) {
    if (t.empty()) return false;
    // Semitones above C, not A, because octave numbers change at C: B3 is followed by C4.
    static constexpr int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (t[0] < 'A' || t[0] > 'G') return false;
    int semitone = semis[t[0] - 'A'];
    std::size_t i = 1;
    // The accidental may leave the range 0 to 11, and the sum below still comes out right: Cb4
    // gives -1 and so MIDI note 59, the same as B3.
    if (i < t.size() && (t[i] == '#' || t[i] == 'b')) semitone += t[i++] == '#' ? 1 : -1;
    bool negative = false;
    if (i < t.size() && t[i] == '-') {
        negative = true;
        ++i;
    }
    // Exactly one digit must end the name, so "A" and "C10" both fail. The length is tested first,
    // which keeps t[i] in range, and the cast is needed because isdigit() is undefined for
    // negative values.
    if (i + 1 != t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    const int octave = (t[i] - '0') * (negative ? -1 : 1);
    // A4 gives 12 * 5 + 9 = 69, the note tuned to 440 Hz; Bb3 gives 12 * 4 + 10 = 58, eleven
    // semitones lower, about 233.1 Hz. freq is written only on success.
    const int midi = 12 * (octave + 1) + semitone;
    freq = 440.0f * std::exp2(float(midi - 69) / 12.0f);
    return true;
}

// Looks up the semitones above the root, where 14 is the ninth, an octave plus two. Spelling is
// exact, so "M7" is unknown, and so is the empty text after the colon in "A3:". out is left alone
// on failure.
bool chord_intervals(std::string_view quality, std::vector<int>& out) {
    static const std::map<std::string_view, std::vector<int>> chords = {
        {"maj", {0, 4, 7}},    {"m", {0, 3, 7}},    {"7", {0, 4, 7, 10}},    {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}}, {"sus2", {0, 2, 7}}, {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},    {"5", {0, 7, 12}},   {"add9", {0, 4, 7, 14}}, {"m9", {0, 3, 7, 10, 14}},
    };
    const auto it = chords.find(quality);
    if (it == chords.end()) return false;
    out = it->second;
    return true;
}

// Turns the tokens into events with steps counted from 0, while messages count from 1. count ends
// as the track's whole length, rests and holds included. "A2 - . xX" gives a note at step 0
// lasting 2 steps, hits at steps 3 and 4, and a count of 5.
std::vector<note_event> parse_steps(const reader& r, const std::string& steps, int& count) {
    std::vector<note_event> events;
    bool open = false;  // the last event can still be held with "-"
    count = 0;
    std::istringstream in(steps);
    std::string token;
    while (in >> token) {
        // Skipped without touching `open`, so a note can be held across a bar line. It must stand
        // alone: "A2|" is read as a bad note.
        if (token == "|") continue;
        if (token.find_first_not_of("xX.") == std::string::npos) {
            for (char c : token) {
                if (c == '.') {
                    open = false;
                } else {
                    // The empty list of frequencies marks a hit at the instrument's own note.
                    // Accented hits have the same velocity as written notes, 1; plain ones have
                    // 0.7.
                    events.push_back({count, 1, {}, c == 'X' ? 1.0f : 0.7f});
                    open = true;
                }
                ++count;
            }
            continue;
        }
        if (token == "-") {
            // `open` is true only after an event was added, which makes back() valid below. A
            // track cannot begin with "-", even if it will be repeated, since each track is read
            // once on its own.
            if (!open) r.fail("step " + std::to_string(count + 1) + ": \"-\" has no note before it to hold");
            ++events.back().steps;
            ++count;
            continue;
        }
        note_event e{count, 1, {}, 1.0f};
        const auto colon = token.find(':');
        float root = 0;
        // Without a colon the position is npos, and substr() then takes the whole token.
        if (!parse_note(std::string_view(token).substr(0, colon), root))
            r.fail("step " + std::to_string(count + 1) + ": \"" + token +
                   "\" is not a note (like A2, C#4, Bb3), a chord (like A3:m7), a hit run (x X .), \"-\" or "
                   "\"|\"");
        if (colon == std::string::npos) {
            e.freqs.push_back(root);
        } else {
            std::vector<int> intervals;
            if (!chord_intervals(std::string_view(token).substr(colon + 1), intervals))
                r.fail("step " + std::to_string(count + 1) + ": unknown chord \"" + token.substr(colon + 1) +
                       "\" (known: maj m 7 maj7 m7 sus2 sus4 dim aug 5 add9 m9)");
            // Equal temperament from the root: A3:m7 has intervals 0, 3, 7 and 10 and gives about
            // 220, 261.6, 329.6 and 392 Hz.
            for (int iv : intervals) e.freqs.push_back(root * std::exp2(float(iv) / 12.0f));
        }
        events.push_back(std::move(e));
        open = true;
        ++count;
    }
    return events;
}

// Reads instruments, then patterns, then the song, because each is checked against the names
// gathered before it. The order of these keys in the file does not matter.
music_spec parse_music(reader& r, const json& j) {
    reader::scope s(r, "music");
    r.require_object(j, "\"music\"");
    r.check_keys(j, {"bpm", "steps_per_beat", "swing", "instruments", "patterns", "song", "effects"});
    music_spec m;
    if (!j.contains("bpm")) r.fail("missing \"bpm\"");
    m.bpm = r.number(j, "bpm", 120, 20, 400);
    m.steps_per_beat = r.integer(j, "steps_per_beat", 4, 1, 16);
    m.swing = r.number(j, "swing", 0, 0, 0.5f);
    if (!j.contains("instruments") || !j.at("instruments").is_object() || j.at("instruments").empty())
        r.fail("\"instruments\" must be a non-empty object");
    for (const auto& [name, ij] : j.at("instruments").items()) {
        reader::scope si(r, "instruments." + name);
        r.require_object(ij, "an instrument");
        r.check_keys(ij, {"layers", "gain", "note", "gate"});
        instrument_spec inst;
        if (!ij.contains("layers")) r.fail("missing \"layers\"");
        inst.layers = parse_layers(r, ij.at("layers"));
        inst.gain = r.number(ij, "gain", 1, 0, 16);
        inst.gate = r.number(ij, "gate", 1, 0.01f, 16);
        if (ij.contains("note")) {
            const auto n = r.text(ij, "note");
            if (!parse_note(n, inst.default_freq))
                r.fail("\"note\" must be a note name like C4 (got \"" + n + "\")");
        }
        m.instruments.emplace(name, std::move(inst));
    }
    if (!j.contains("patterns") || !j.at("patterns").is_object() || j.at("patterns").empty())
        r.fail("\"patterns\" must be a non-empty object");
    for (const auto& [name, pj] : j.at("patterns").items()) {
        reader::scope sp(r, "patterns." + name);
        r.require_object(pj, "a pattern");
        if (pj.empty()) r.fail("a pattern needs at least one instrument");
        pattern_spec p;
        for (const auto& [inst, steps] : pj.items()) {
            reader::scope st(r, inst);
            // Catches a misspelt instrument here, where the entry can still be named.
            if (!m.instruments.count(inst)) r.fail("no instrument of this name");
            if (!steps.is_string()) r.fail("the steps must be a string");
            int count = 0;
            auto events = parse_steps(r, steps.get<std::string>(), count);
            // A string of nothing but spaces and bar lines has no steps. Refusing it also keeps
            // the remainder below from dividing by zero.
            if (count == 0) r.fail("no steps");
            p.steps = std::max(p.steps, count);
            // A track shorter than its pattern repeats inside it, as a short pattern does
            // inside a section; its own length rides along as a marker until all are read.
            p.tracks.emplace_back(inst, std::move(events));
            // The marker's step field holds the track's length; it must come off again before the
            // events are copied.
            p.tracks.back().second.push_back({count, 0, {}, 0});
        }
        // A second pass is needed because p.steps is the longest track and is known only once all
        // are read. In a pattern of 16 steps, a track of 4 with a hit at step 0 gains hits at 4, 8
        // and 12; a track of 6 is refused.
        for (auto& [inst, events] : p.tracks) {
            const int count = events.back().step;
            if (p.steps % count != 0)
                r.fail("track \"" + inst + "\" (" + std::to_string(count) +
                       " steps) does not divide the pattern's " + std::to_string(p.steps) + " steps");
            events.pop_back();
            // Taken before the loop because events grows inside it; only the first pass is copied,
            // each copy moved by whole track lengths.
            const std::size_t base = events.size();
            for (int rep = 1; rep < p.steps / count; ++rep)
                for (std::size_t k = 0; k < base; ++k) {
                    auto e = events[k];
                    e.step += rep * count;
                    events.push_back(e);
                }
        }
        m.patterns.emplace(name, std::move(p));
    }
    if (!j.contains("song") || !j.at("song").is_array() || j.at("song").empty())
        r.fail("\"song\" must be a non-empty list of sections");
    const auto& song = j.at("song");
    for (std::size_t i = 0; i < song.size(); ++i) {
        reader::scope ss(r, "song[" + std::to_string(i) + "]");
        std::vector<std::string> names;
        if (song[i].is_string()) {
            names.push_back(song[i].get<std::string>());
        } else if (song[i].is_array() && !song[i].empty()) {
            for (const auto& n : song[i]) {
                if (!n.is_string()) r.fail("a section lists pattern names");
                names.push_back(n.get<std::string>());
            }
        } else {
            r.fail("a section is a pattern name or a non-empty list of them");
        }
        // The longest pattern must be found before any can be tested against it. Patterns of 16
        // and 64 steps fit together; 48 and 64 do not. No pattern has 0 steps, so the remainder is
        // defined.
        int longest = 0;
        for (const auto& n : names) {
            const auto it = m.patterns.find(n);
            if (it == m.patterns.end()) r.fail("no pattern named \"" + n + "\"");
            longest = std::max(longest, it->second.steps);
        }
        for (const auto& n : names)
            if (longest % m.patterns.at(n).steps != 0)
                r.fail("pattern \"" + n + "\" (" + std::to_string(m.patterns.at(n).steps) +
                       " steps) does not divide the section's " + std::to_string(longest) + " steps");
        m.song.push_back(std::move(names));
    }
    // These are kept in the music_spec, apart from any "effects" given on the sound itself.
    if (j.contains("effects")) m.effects = parse_effects(r, j.at("effects"));
    return m;
}

sound_recipe parse_sound(reader& r, const std::string& name, const json& j) {
    reader::scope s(r, "sounds." + name);
    r.require_object(j, "a sound");
    r.check_keys(j, {"layers", "music", "length", "loop", "peak", "gain", "tail", "effects"});
    sound_recipe sr;
    sr.name = name;
    const bool has_layers = j.contains("layers"), has_music = j.contains("music");
    // Equal flags mean that both are present or neither is; past this point has_layers and
    // has_music are opposites.
    if (has_layers == has_music)
        r.fail("a sound has either \"layers\" or \"music\", and exactly one of them");
    if (has_layers) sr.layers = parse_layers(r, j.at("layers"));
    if (has_music) sr.music = parse_music(r, j.at("music"));
    sr.length = r.number(j, "length", -1, 0.001f, max_seconds);
    sr.loop = r.boolean(j, "loop", has_music);
    if (has_music && j.contains("peak"))
        r.fail("music is streamed and cannot be scaled to a peak; give its \"gain\" instead");
    if (has_layers && j.contains("gain")) r.fail("\"gain\" is for music; an effect takes a \"peak\"");
    sr.peak = r.number(j, "peak", sr.peak, 0.01f, 1);
    sr.gain = r.number(j, "gain", 1, 0.001f, 100);
    sr.tail = r.number(j, "tail", -1, 0, 60);
    if (j.contains("effects")) sr.effects = parse_effects(r, j.at("effects"));
    // The lowest length accepted is 0.001, so a positive value means that the key was given and -1
    // that it was not.
    if (has_music && sr.length > 0) r.fail("a music clip's length comes from its song; remove \"length\"");
    if (has_layers && sr.loop && sr.length <= 0)
        r.fail("a looping sound needs its \"length\" (the loop's length)");
    // Empty for music, so instrument layers are not held to these rules: they can take pitch and
    // length from the note. A layer length of 0 counts as given, and noise without a frequency is
    // plain white noise.
    for (std::size_t i = 0; i < sr.layers.size(); ++i) {
        const auto& l = sr.layers[i];
        if (sr.length <= 0 && l.length < 0)
            r.fail("layers[" + std::to_string(i) + "] needs a \"length\" (or give the sound a \"length\")");
        if (l.wave != waveform::noise && !l.has_freq)
            r.fail("layers[" + std::to_string(i) +
                   "] needs a \"freq\" (only the layers of music instruments take the pitch of their notes)");
    }
    return sr;
}

}  // namespace

// A linear search. The pointer goes into `sounds`, so it is good only while the book lives and
// that vector is not changed.
const sound_recipe* recipe_book::find(std::string_view name) const {
    for (const auto& s : sounds)
        if (s.name == name) return &s;
    return nullptr;
}

recipe_book parse_recipes(std::string_view text, std::string_view source) {
    reader r(source);
    json doc;
    // The JSON library keeps the last of two equal keys; a recipe file with two sounds of one
    // name is a mistake worth reporting, so keys are checked per object while parsing.
    std::vector<std::vector<std::string>> keys;
    json_path_tracker at;  // names the entry of a number too large for a double
    // `keys` is a stack with one list of names per open object, so two layers may each have a
    // "gain" but one layer may not have two. The reader has no open scopes yet, which is why the
    // message quotes the key itself.
    const auto check_duplicates = [&](int, json::parse_event_t event, json& parsed) {
        at.on_event(event, parsed);
        if (event == json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            keys.pop_back();
        } else if (event == json::parse_event_t::key && !keys.empty()) {
            const auto key = parsed.get<std::string>();
            if (std::find(keys.back().begin(), keys.back().end(), key) != keys.back().end())
                r.fail("the key \"" + key + "\" appears twice in one object");
            keys.back().push_back(key);
        }
        // Keeps the value just parsed; false would make the library drop it from the document.
        return true;
    };
    try {
        doc = json::parse(text.begin(), text.end(), check_duplicates);
    } catch (const json::parse_error& e) {
        r.fail(std::string("not valid JSON: ") + e.what());
    } catch (const json::exception& e) {
        const auto failure = describe_json_failure(e, at);
        // Thrown directly and not through fail(), since the entry comes from the tracker while the
        // reader's own path is still empty.
        throw recipe_error(std::string(source), failure.entry, failure.problem);
    }
    r.require_object(doc, "the file");
    r.check_keys(doc, {"sample_rate", "sounds"});
    recipe_book book;
    book.sample_rate = r.integer(doc, "sample_rate", 48000, 8000, 192000);
    if (!doc.contains("sounds") || !doc.at("sounds").is_object())
        r.fail("\"sounds\" must be an object of recipes");
    // ordered_json walks the keys in file order, which is what keeps book.sounds in that order;
    // the library's default json type would sort them. An empty object is accepted and gives an
    // empty book.
    for (const auto& [name, entry] : doc.at("sounds").items()) {
        if (name.empty()) r.fail("a sound with an empty name");
        book.sounds.push_back(parse_sound(r, name, entry));
    }
    return book;
}

recipe_book load_recipes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw recipe_error(path, "", "cannot be opened");
    std::ostringstream text;
    // An empty file leaves the text empty, and the parser then reports it as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) throw recipe_error(path, "", "cannot be read");
    // The temporary string lives until the call returns, long enough for the view, and the book
    // holds its own copies of the names.
    return parse_recipes(text.str(), path);
}

}  // namespace engine::synth

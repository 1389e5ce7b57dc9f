/*
 * Runs a streaming sampler as a juce::Synthesiser whose sound sets and master-filter sets come
 * from the editing thread as whole objects through snapshot exchanges, which the audio thread
 * reads without locking. Each renderBlock holds both exchanges open for the whole block, merges
 * the host MIDI with queued on-screen keyboard notes, and sends played notes back through a second
 * queue that pollPlayedNotes drains. It then renders the voices, runs the master biquad chains and
 * zeroes any non-finite sample. noteOn and noteOff track held keys and keyswitches per channel,
 * and startLayers starts every zone a trigger answers, applying choke groups, polyphony limits and
 * round robins. Voices and loader threads exist only after prepareToPlay.
 */
#include "SamplerEngine.h"
#include "StreamingSamplerVoice.h"
#include "FilterRules.h"
#include "SampleLoaderThreadManager.h"
#include "../model/InstrumentXml.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

SamplerEngine::SamplerEngine()
{
    // Reserves byte space so the copies renderBlock makes into these buffers do not allocate in
    // ordinary blocks.
    blockMidi.ensureSize (8192);
    shiftedMidi.ensureSize (8192);
    // An empty set is published at once so that get() on either exchange is never null;
    // getSoundSet and updateMasterFilters dereference it unchecked.
    sounds.publish (std::make_unique<SoundSet>());
    masterFilters.publish (std::make_unique<MasterFilterSet>());
    keyboardState.addListener (this);
}

SamplerEngine::~SamplerEngine()
{
    keyboardState.removeListener (this);
    // The voices point at the loaders and at oscillatorTables, which are members destroyed before
    // the base class; clearing here deletes the voices while both still exist.
    clearVoices();
}

juce::int64 SamplerEngine::freshSeed()
{
    std::random_device device;
    // Two 32-bit draws fill the high and low halves of the 64-bit seed.
    return (juce::int64) (((std::uint64_t) device() << 32) ^ device());
}

//==============================================================================
void SamplerEngine::setSounds (std::vector<StreamingSamplerSound::Ptr> list)
{
    sounds.publish (std::make_unique<SoundSet> (std::move (list)));
}

void SamplerEngine::addSound (StreamingSamplerSound* sound)
{
    // A copy of the published list, since a published set is never changed in place; the new set
    // then replaces it whole.
    auto list = getSoundSet().getSounds();
    list.emplace_back (sound);
    setSounds (std::move (list));
}

void SamplerEngine::clearSounds()
{
    setSounds ({});
}

const SoundSet& SamplerEngine::getSoundSet() const noexcept
{
    return *sounds.get();
}

int SamplerEngine::getNumSounds() const noexcept
{
    return getSoundSet().size();
}

StreamingSamplerSound* SamplerEngine::getSound (int index) const noexcept
{
    // Any index outside 0..size-1 gives null.
    return juce::isPositiveAndBelow (index, getNumSounds()) ? getSoundSet()[index] : nullptr;
}

//==============================================================================
juce::File SamplerEngine::getMasterFilterFile()
{
    // An empty or relative value falls back to ~/.config.
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (config)
        ? juce::File (config)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("ZelvoMap").getChildFile ("Sounds.xml");
}

std::unique_ptr<juce::XmlElement> SamplerEngine::readMasterFilters (const juce::File& file)
{
    auto root = InstrumentXml::readFile (file).root;
    // A readable file whose root has another tag gives null, as a missing one does.
    if (root != nullptr && root->hasTagName ("Instrument"))
        return root;
    return {};
}

void SamplerEngine::setMasterFilters (const juce::XmlElement* root)
{
    // The element is copied, so the caller keeps ownership; null leaves no master filters.
    masterFilterXml = root != nullptr ? std::make_unique<juce::XmlElement> (*root) : nullptr;
    publishMasterFilters();
}

void SamplerEngine::rebuildFilters (const juce::XmlElement& root, double sampleRate)
{
    // Set before publishing so the coefficients are designed for this rate; prepareToPlay later
    // replaces it with the device rate.
    filterRate = sampleRate;
    setMasterFilters (&root);
}

void SamplerEngine::publishMasterFilters()
{
    auto set = std::make_unique<MasterFilterSet>();
    // Without XML or before any rate is known, an empty set is published.
    if (masterFilterXml != nullptr && filterRate > 0)
    {
        for (auto* e : masterFilterXml->getChildWithTagNameIterator ("filter"))
        {
            juce::IIRFilter filter;
            // The size test runs first, so once 32 filters are kept the rest are not configured at
            // all; a child configureFilter rejects is skipped.
            if ((int) set->coefficients.size() < maxMasterFilters && configureFilter (filter, *e, filterRate))
                set->coefficients.push_back (filter.getCoefficients());
        }
    }
    masterFilters.publish (std::move (set));
}

int SamplerEngine::getNumMasterFilters() const noexcept
{
    return (int) masterFilters.get()->coefficients.size();
}

//==============================================================================
void SamplerEngine::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! echoingPlayedNotes)
        keyboardNotes.push (juce::MidiMessage::noteOn (channel, note, velocity));
}

void SamplerEngine::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! echoingPlayedNotes)
        keyboardNotes.push (juce::MidiMessage::noteOff (channel, note, velocity));
}

void SamplerEngine::pollPlayedNotes()
{
    // The keyboard state tells its listeners, this engine among them: what came
    // from the audio thread must not go back to it.
    const juce::ScopedValueSetter<bool> echo (echoingPlayedNotes, true);
    // Each queued event carries the raw bytes of one message.
    MidiEventQueue::Event e;
    while (playedNotes.pop (e))
    {
        const juce::MidiMessage m (e.bytes, e.size);
        if (m.isNoteOn())
            keyboardState.noteOn (m.getChannel(), m.getNoteNumber(), m.getFloatVelocity());
        else if (m.isNoteOff())
            keyboardState.noteOff (m.getChannel(), m.getNoteNumber(), m.getFloatVelocity());
        else if (m.isAllNotesOff() || m.isAllSoundOff())
            keyboardState.allNotesOff (m.getChannel());
    }
}

//==============================================================================
void SamplerEngine::prepareToPlay (int, double sampleRate)
{
    outputRate = sampleRate;
    // clearVoices drops the previous voices, so calling prepareToPlay again does not add a second
    // sixteen.
    setNoteStealingEnabled (true);
    clearVoices();

    // Made once and reused by later prepareToPlay calls; the flag passed is the negation of
    // loadersOnDemand.
    if (loaders == nullptr)
        loaders = std::make_unique<SampleLoaderThreadManager> (SampleLoaderThreadManager::getNumProcessors(), ! loadersOnDemand);
    // Voices are numbered 15 down to 0, each with its own ring and the shared loaders and tables.
    for (int i = numVoices; --i >= 0;)
        addVoice (new StreamingSamplerVoice (ringCapacity, i, loaders.get(), &oscillatorTables));
    {
        const juce::ScopedLock sl (lock);
        // Reserved here so that findVoiceToSteal, which fills this array under the same lock,
        // never grows it.
        stealCandidates.ensureStorageAllocated (numVoices);
    }

    setCurrentPlaybackSampleRate (sampleRate);
    filterRate = sampleRate;
    publishMasterFilters();
}

void SamplerEngine::useLoadersStartedOnDemand()
{
    // Takes effect only before the loaders exist; after the first prepareToPlay the flag changes
    // nothing.
    jassert (getNumVoices() == 0);
    if (loaders == nullptr)
        loadersOnDemand = true;
}

void SamplerEngine::startLoaders()
{
    if (loaders != nullptr)
        loaders->startThreads();
}

void SamplerEngine::setRandomSeed (juce::int64 seed)
{
    // Voices read the tables while they render, which they do under this lock.
    const juce::ScopedLock sl (lock);
    oscillatorTables.reseedRandom (seed);
    // Both generators take the same seed, so oscillator shapes and layer draws repeat together.
    layerRandom.setSeed (seed);
}

//==============================================================================
void SamplerEngine::takeKeyboardNotes()
{
    MidiEventQueue::Event e;
    // Keyboard notes are placed at position 0, ahead of everything in the block.
    while (keyboardNotes.pop (e))
        blockMidi.addEvent (e.bytes, e.size, 0);
}

void SamplerEngine::reportPlayedNotes()
{
    for (const auto m : blockMidi)
    {
        const auto* d = m.data;
        // The high nibble is the message type: 0x90 note-on, 0x80 note-off, 0xB0 a controller.
        // Controller 120 is all sound off and 123 all notes off; for example 0xB3 0x7B 0x00 passes
        // as allOff.
        const int status = m.numBytes > 0 ? (d[0] & 0xf0) : 0;
        const bool allOff = status == 0xb0 && m.numBytes == 3 && (d[1] == 120 || d[1] == 123);
        if (status == 0x90 || status == 0x80 || allOff)
            playedNotes.push (m.getMessage());
    }
}

void SamplerEngine::updateMasterFilters() noexcept
{
    const auto* set = masterFilters.get();
    // Compared by pointer: only a newly published set resets the filters, even one with equal
    // coefficients.
    if (set == activeFilters)
        return;
    // A new set starts from silence, as new filters do.
    activeFilters = set;
    numActiveMasterFilters = (int) set->coefficients.size();
    for (int i = 0; i < numActiveMasterFilters; ++i)
        leftMaster[(size_t) i] = rightMaster[(size_t) i] = Biquad (set->coefficients[(size_t) i]);
}

void SamplerEngine::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    // Held for the whole block, since noteOn, called from renderNextBlock, reads sounds.get() as
    // well.
    const SnapshotExchange<SoundSet>::Block soundsInUse (sounds);
    const SnapshotExchange<MasterFilterSet>::Block filtersInUse (masterFilters);

    if (count > 0)
        buffer.clear (start, count);

    // The exchange clears the request, so one request acts on exactly one block.
    if (allNotesOffRequested.exchange (false, std::memory_order_acq_rel))
    {
        allNotesOff (0, false);
        for (auto& channel : keyHeld)
            channel.fill (false);
        keysHeld = 0;
    }

    // The notes played from MIDI go to the keyboard display; the on-screen
    // keyboard's own notes join them at the start of the block.
    if (&midi != &blockMidi)
    {
        blockMidi.clear();
        blockMidi.addEvents (midi, 0, -1, 0);
    }
    // Run before takeKeyboardNotes, so notes from the on-screen keyboard are not reported back to
    // the state they came from.
    reportPlayedNotes();
    takeKeyboardNotes();

    // The synthesiser reads event positions relative to the start of the buffer.
    if (start != 0)
    {
        // For example, with start 64 an event at position 10 is moved to 74.
        shiftedMidi.clear();
        shiftedMidi.addEvents (blockMidi, 0, -1, start);
        renderNextBlock (buffer, shiftedMidi, start, count);
    }
    else
    {
        renderNextBlock (buffer, blockMidi, start, count);
    }

    updateMasterFilters();
    if (count > 0 && numActiveMasterFilters > 0)
    {
        // Only channels 0 and 1 are filtered; a mono buffer gets the left chain alone.
        BiquadChain::process (leftMaster.data(), numActiveMasterFilters, buffer.getWritePointer (0, start), count);
        if (buffer.getNumChannels() > 1)
            BiquadChain::process (rightMaster.data(), numActiveMasterFilters, buffer.getWritePointer (1, start), count);
    }

    for (int c = 0; c < buffer.getNumChannels() && count > 0; ++c)
        keepFinite (buffer.getWritePointer (c, start), count);
    // Counts frames for note hold times; a negative count adds nothing.
    framesRendered += juce::jmax (0, count);
}

void SamplerEngine::keepFinite (float* samples, int count) noexcept
{
    // The voices' limits keep the mix finite; this is the guarantee that nothing
    // else ever reaches a speaker or a file. Checked cheaply first, on the bits:
    // a sample is infinite or not a number exactly when its exponent is all
    // ones, and the largest exponent field of a block is a reduction the
    // compiler vectorises (a sum of floats it may not reorder).
    constexpr std::uint32_t exponent = 0x7f800000u;
    // For example, +inf has bits 0x7f800000 and a NaN 0x7fc00000, both masking to the full
    // exponent, while the largest finite exponent field is 0x7f000000, which keeps the fast
    // return.
    std::uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        largest = std::max (largest, bits & exponent);
    }
    if (largest != exponent)
        return;
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

void SamplerEngine::noteOn (int channel, int note, float velocity)
{
    // juce::CriticalSection is re-entrant, so this also works when the synthesiser already holds
    // the lock while dispatching MIDI.
    const juce::ScopedLock sl (lock);

    // The set current at the note-on, whole: an edit that arrives meanwhile
    // reaches the next note.
    const auto& set = *sounds.get();
    if (set.isSwitchKey (note))
        switchPressed[(size_t) note] = ++switchPresses;

    // Out-of-range channels are clamped to 1 or 16, then made zero-based.
    const int ch = juce::jlimit (1, 16, channel) - 1;
    const bool inRange = note >= 0 && note < 128;
    // A re-pressed key that is already held does not count itself: with keysHeld 1 and this key
    // held, no others are held.
    const bool othersHeld = keysHeld > (inRange && keyHeld[(size_t) ch][(size_t) note] ? 1 : 0);
    if (inRange)
    {
        if (! keyHeld[(size_t) ch][(size_t) note])
            ++keysHeld;
        keyHeld[(size_t) ch][(size_t) note] = true;
        noteOnFrame[(size_t) ch][(size_t) note] = framesRendered;
        noteOnVelocity[(size_t) ch][(size_t) note] = velocity;
    }

    bool anyOnKey = false;
    set.forEachSoundOnKey (note, [&] (StreamingSamplerSound& s, int) { anyOnKey = anyOnKey || s.appliesToChannel (channel); });
    // The key and switch records above are kept even when no zone on this key takes the channel.
    if (! anyOnKey)
        return;

    for (auto* voice : voices)
    {
        if (voice->getCurrentlyPlayingNote() == note && voice->isPlayingChannel (channel))
        {
            // What a note-off started is the note-off's: the new note leaves it ringing.
            auto* v = static_cast<StreamingSamplerVoice*> (voice);
            if (v->getPlayingSound() != nullptr
                && v->getPlayingSound()->getParameters().trigger.get() == (int) TriggerMode::release)
                continue;
            voice->setKeyDown (false); // the key now belongs to the new note's voices
            stopVoice (voice, 1.0f, true);
        }
    }

    // A note-on trigger: not a release, and no hold time.
    startLayers (set, { channel, note, velocity, false, othersHeld, 0.0 });
}

void SamplerEngine::noteOff (int channel, int note, float velocity, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    for (auto* voice : voices)
    {
        if (voice->getCurrentlyPlayingNote() != note || ! voice->isPlayingChannel (channel))
            continue;
        auto* sound = dynamic_cast<StreamingSamplerSound*> (voice->getCurrentlyPlayingSound().get());
        if (sound == nullptr || ! sound->appliesToNote (note) || ! sound->appliesToChannel (channel)
            || sound->getParameters().trigger.get() == (int) TriggerMode::release)
            continue;
        voice->setKeyDown (false);
        // With a pedal down the voice only loses its key and sounds on until the pedal releases
        // it.
        if (! (voice->isSustainPedalDown() || voice->isSostenutoPedalDown()))
            stopVoice (voice, velocity, allowTailOff);
    }

    const int ch = juce::jlimit (1, 16, channel) - 1;
    // A note-off for a key not marked held starts no release zones and leaves keysHeld alone, so
    // duplicates are harmless.
    if (note < 0 || note >= 128 || ! keyHeld[(size_t) ch][(size_t) note])
        return;
    keyHeld[(size_t) ch][(size_t) note] = false;
    --keysHeld;
    // Without a tail-off no release zone is started.
    if (! allowTailOff)
        return;

    const double rate = getSampleRate() > 0 ? getSampleRate() : 44100.0;
    // For example, 22050 frames at 44100 Hz is 0.5 seconds; the velocity used is the one from the
    // note-on.
    const double held = (double) (framesRendered - noteOnFrame[(size_t) ch][(size_t) note]) / rate;
    startLayers (*sounds.get(), { channel, note, noteOnVelocity[(size_t) ch][(size_t) note], true, false, held });
}

bool SamplerEngine::zoneAnswers (const SoundSet& set, StreamingSamplerSound& sound, int index,
                                 const Trigger& t, double random) noexcept
{
    if (! sound.appliesToChannel (t.channel) || ! sound.appliesToVelocity (t.velocity))
        return false;
    const auto& p = sound.getParameters();
    const auto mode = (TriggerMode) p.trigger.get();
    if (t.release != (mode == TriggerMode::release))
        return false;
    // A first-mode zone plays only when no other key was down, a legato zone only when one was.
    if ((mode == TriggerMode::first && t.othersHeld) || (mode == TriggerMode::legato && ! t.othersHeld))
        return false;
    if (! switchAllows (p))
        return false;

    // Every note the zone answers moves its round robin on, whether this
    // note is its turn or not.
    auto& count = set.roundRobinCount (index);
    const bool itsTurn = count == p.seqPosition.get();
    // With seqLength 3 the count cycles 1, 2, 3, 1, and a zone with seqPosition 2 plays on every
    // third note it answers.
    count = count >= p.seqLength.get() ? 1 : count + 1;
    if (! itsTurn)
        return false;

    // One draw per note for all zones: random layers split it among themselves.
    return p.loRand.get() <= random && random < p.hiRand.get() && p.end.get() != 0;
}

bool SamplerEngine::switchAllows (const ZoneParameters& p) const noexcept
{
    // A negative swLast means the zone has no keyswitch.
    if (p.swLast.get() < 0)
        return true;
    // The switch last pressed among the zone's own switch keys, else its default.
    const int lo = juce::jlimit (0, 127, p.swLoKey.get() >= 0 ? p.swLoKey.get() : 0);
    const int hi = juce::jlimit (0, 127, p.swHiKey.get() >= 0 ? p.swHiKey.get() : 127);
    int latest = -1;
    for (int key = lo; key <= hi; ++key)
        if (switchPressed[(size_t) key] > 0 && (latest < 0 || switchPressed[(size_t) key] > switchPressed[(size_t) latest]))
            latest = key;
    // For example, keys 24 to 26, default 24 and swLast 25: with none of them pressed the default
    // 24 is chosen and the zone declines.
    return (latest >= 0 ? latest : p.swDefault.get()) == p.swLast.get();
}

void SamplerEngine::startLayers (const SoundSet& set, const Trigger& t)
{
    const double random = layerRandom.nextDouble();

    // A zone that declines the velocity is never offered a voice, so it cannot
    // occupy or steal one.
    numLayerVoices = 0;
    set.forEachSoundOnKey (t.note, [&] (StreamingSamplerSound& sound, int index) {
        if (! zoneAnswers (set, sound, index, t, random))
            return;
        const auto& p = sound.getParameters();
        if (p.group.get() != 0)
        {
            // Choking and limiting run before a voice is chosen, so this zone's own group members
            // are candidates to make way.
            chokeGroup (p.group.get());
            if (p.polyphony.get() > 0)
                limitPolyphony (p.group.get(), p.polyphony.get());
        }

        // When stealing is allowed, findVoiceToSteal skips the layers this trigger has already
        // started.
        auto* voice = findFreeVoice (&sound, t.channel, t.note, isNoteStealingEnabled());
        if (voice == nullptr)
            return;
        if (t.release && p.rtDecay.get() > 0)
            static_cast<StreamingSamplerVoice*> (voice)->setStartGain (std::pow (10.0, -t.secondsHeld * p.rtDecay.get() / 20.0));
        startVoice (voice, &sound, t.channel, t.note, t.velocity);
        if (numLayerVoices < (int) layerVoices.size())
            layerVoices[(size_t) numLayerVoices++] = voice;
    });
    // Reset afterwards so later steals and chokes protect no voice.
    numLayerVoices = 0;
}

void SamplerEngine::chokeGroup (int group) noexcept
{
    // The zones this note starts never choke each other.
    for (auto* voice : voices)
    {
        auto* v = static_cast<StreamingSamplerVoice*> (voice);
        // A voice is choked when its offBy names the group, whatever group it belongs to itself.
        if (v->getPlayingSound() != nullptr && ! isLayerOfCurrentNote (voice)
            && v->getPlayingSound()->getParameters().offBy.get() == group)
            v->choke();
    }
}

void SamplerEngine::limitPolyphony (int group, int polyphony) noexcept
{
    // Room for one more: the oldest notes of the group that still sound go first.
    for (;;)
    {
        StreamingSamplerVoice* oldest = nullptr;
        int sounding = 0;
        for (auto* voice : voices)
        {
            auto* v = static_cast<StreamingSamplerVoice*> (voice);
            if (v->getPlayingSound() == nullptr || v->isReleasing()
                || v->getPlayingSound()->getParameters().group.get() != group)
                continue;
            ++sounding;
            if (oldest == nullptr || v->wasStartedBefore (*oldest))
                oldest = v;
        }
        // Each pass counts again after choking; with polyphony 2 and two sounding, the oldest is
        // choked and the loop ends at one.
        if (sounding < polyphony || oldest == nullptr)
            return;
        oldest->choke();
    }
}

bool SamplerEngine::isLayerOfCurrentNote (const juce::SynthesiserVoice* voice) const noexcept
{
    // A linear search over only the first numLayerVoices entries.
    return std::find (layerVoices.begin(), layerVoices.begin() + numLayerVoices, voice) != layerVoices.begin() + numLayerVoices;
}

juce::SynthesiserVoice* SamplerEngine::findVoiceToSteal (juce::SynthesiserSound* sound, int, int note) const
{
    // Called under the synthesiser's lock.
    juce::SynthesiserVoice* low = nullptr; // lowest held note
    juce::SynthesiserVoice* top = nullptr; // highest held note
    // clearQuick keeps the storage reserved in prepareToPlay.
    stealCandidates.clearQuick();

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (sound) || isLayerOfCurrentNote (voice))
            continue;
        stealCandidates.add (voice);

        if (! voice->isPlayingButReleased())
        {
            const int n = voice->getCurrentlyPlayingNote();
            if (low == nullptr || n < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || n > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Sorted oldest first, so each pass below picks the oldest match.
    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With a single held voice it is protected once, as low.
    if (top == low)
        top = nullptr;

    // Preference: a voice already on this note, then a released one, then one whose key is up,
    // then any, always sparing the lowest and highest held notes.
    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == note)
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && ! voice->isKeyDown())
            return voice;
    for (auto* voice : stealCandidates)
        if (voice != low && voice != top)
            return voice;

    // Null only when no voice can play the sound at all.
    return top != nullptr ? top : low;
}

// A sound output that plays nothing and records every call, installed for its lifetime.
#pragma once

#include "media/sound_output.hpp"

#include <mutex>
#include <string>
#include <vector>

struct SampleCall {
    SAMPLE* sample;
    int volume;
    int pan;
    int frequency;
    bool loop;
};

struct MusicStart {
    DUH* module;
    int channels;
    long position;
    float volume;
    long bufferSize;
    int frequency;
};

class RecordingSoundOutput : public SoundOutput {
public:
    // The destructor installs null, not whatever output was installed before this one.
    RecordingSoundOutput() { setSoundOutput(this); }
    ~RecordingSoundOutput() override { setSoundOutput(nullptr); }
    RecordingSoundOutput(const RecordingSoundOutput&) = delete;
    RecordingSoundOutput& operator=(const RecordingSoundOutput&) = delete;

    // The voice number handed back is whatever `freeVoice` holds, so a test can change it.
    int playSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) override {
        std::lock_guard<std::mutex> lock(mutex);
        played.push_back({sample, volume, pan, frequency, loop});
        return freeVoice;
    }
    void adjustSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) override {
        std::lock_guard<std::mutex> lock(mutex);
        adjusted.push_back({sample, volume, pan, frequency, loop});
    }
    void stopSample(SAMPLE* sample) override {
        std::lock_guard<std::mutex> lock(mutex);
        stoppedSamples.push_back(sample);
    }

    // When `refuseStart` is set, the call returns null and leaves no entry in `starts` or in the
    // events.
    AL_DUH_PLAYER* startMusic(DUH* module, int channels, long position, float volume,
                              long bufferSize, int frequency) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (refuseStart)
            return nullptr;
        starts.push_back({module, channels, position, volume, bufferSize, frequency});
        // The events number starts from 1, and that number matches player(n). For example, the
        // second start logs "start 2", and stopping its player logs "stop 2".
        events.push_back("start " + std::to_string(starts.size()));
        return player(starts.size());
    }
    void stopMusic(AL_DUH_PLAYER* p) override { record("stop", p); }
    void pauseMusic(AL_DUH_PLAYER* p) override { record("pause", p); }
    void resumeMusic(AL_DUH_PLAYER* p) override { record("resume", p); }
    // `record` has already released the lock when `onPoll` runs, so the hook can call methods that
    // take the mutex.
    int pollMusic(AL_DUH_PLAYER* p) override {
        record("poll", p);
        if (onPoll)
            onPoll();
        return 0;
    }
    // The player argument is ignored; only the volume is kept.
    void setMusicVolume(AL_DUH_PLAYER*, int volume) override {
        std::lock_guard<std::mutex> lock(mutex);
        musicVolumes.push_back(volume);
    }

    // The player handed out by the nth start (from 1); never dereferenced.
    AL_DUH_PLAYER* player(std::size_t n) { return reinterpret_cast<AL_DUH_PLAYER*>(tokens + n); }

    // Swapping the events out leaves the list empty, so each call returns only the events since
    // the last call.
    std::vector<std::string> takeEvents() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    // Counts events that begin with `event`; "start" matches both "start 1" and "start 2".
    int countEvents(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        int count = 0;
        for (const std::string& e : events)
            count += e.rfind(event, 0) == 0 ? 1 : 0;
        return count;
    }
    int lastMusicVolume() {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns -1 when no volume has been set yet.
        return musicVolumes.empty() ? -1 : musicVolumes.back();
    }

    int freeVoice = 3;
    bool refuseStart = false;
    // A plain function pointer, so the hook can capture nothing.
    void (*onPoll)() = nullptr;
    std::vector<SampleCall> played, adjusted;
    std::vector<SAMPLE*> stoppedSamples;
    std::vector<MusicStart> starts;
    std::vector<int> musicVolumes;

private:
    void record(const char* what, AL_DUH_PLAYER* p) {
        std::lock_guard<std::mutex> lock(mutex);
        // The distance from `tokens` turns a handle back into the start number that player(n)
        // added.
        const char* at = reinterpret_cast<char*>(p);
        events.push_back(std::string(what) + " " +
                         (p ? std::to_string(at - tokens) : std::string("null")));
    }

    std::mutex mutex;
    std::vector<std::string> events;
    // Only the addresses of these bytes are used, each as a distinct handle; the bytes themselves
    // are never read.
    char tokens[64] = {};
};

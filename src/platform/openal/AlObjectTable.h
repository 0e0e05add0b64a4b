#pragma once
// The OpenAL audio library's handle table: every sample, sample channel and stream by its checked
// handle, the lookups that tell a stale or wrong handle, and the error code of the last call.
#include <memory>

#include "platform/AudioLibrary.h"
#include "platform/openal/AlAudioObject.h"
#include "platform/openal/AudioHandleTable.h"

namespace OstrinEngine::platform {

class AlObjectTable {
public:
    bool Fail(AudioError code) {
        error = code;
        return false;
    }
    bool Done() {
        error = AudioError::Ok;
        return true;
    }

    // A channel (or stream) with `wantChannel`, else a sample; sets the error when it is neither.
    AlAudioObject* Find(AudioHandle handle, bool wantChannel) {
        AlAudioObject* object = objects.Find(handle);
        if (object && (object->kind == AlAudioObject::Kind::Sample) != wantChannel) return object;
        error = AudioError::Handle;
        return nullptr;
    }
    AlAudioObject* FindChannel(AudioHandle handle) { return Find(handle, true); }
    AlAudioObject* FindSample(AudioHandle handle) { return Find(handle, false); }
    AlAudioObject* FindModule(AudioHandle handle) {
        AlAudioObject* object = FindChannel(handle);
        if (object && !object->module) {
            error = AudioError::IllegalType;
            return nullptr;
        }
        return object;
    }

    static void Delete(std::unique_ptr<AlAudioObject> object) { object->DeleteAlObjects(); }
    // A sample and every channel that plays it.
    void FreeSample(AudioHandle handle) {
        AlAudioObject* sample = objects.Find(handle);
        for (AudioHandle playback : sample->playbacks) Delete(objects.Remove(playback));
        Delete(objects.Remove(handle));
    }

    AudioHandleTable<AlAudioObject> objects;
    AudioError error = AudioError::Ok;
};

}  // namespace OstrinEngine::platform

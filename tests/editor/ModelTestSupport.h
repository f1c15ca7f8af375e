#pragma once

#include "editor/AudioEditorModel.h"
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace zorv::test {

// A model over settings of its own (a temporary file), so a test sees only
// what it stored.
class ModelSandbox {
public:
    ModelSandbox() : defaults_(std::make_unique<platform::UserDefaults>(path())) {}

    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()) / "defaults.json"; }
    platform::UserDefaults& defaults() { return *defaults_; }
    // A fresh store over the same file, as the next launch would read it: once every change this store made has landed, however long the
    // disk takes.
    std::unique_ptr<platform::UserDefaults> reread() const
    {
        EXPECT_TRUE(defaults_->flush()) << "the settings' changes did not land";
        return std::make_unique<platform::UserDefaults>(path());
    }
    std::unique_ptr<AudioEditorModel> makeModel() { return std::make_unique<AudioEditorModel>(*defaults_); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
};

// A mono buffer whose frame f holds f (so edits can be told apart), at 1000 Hz.
inline AudioEditorBuffer rampBuffer(int64_t frames, int64_t channels = 1)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t i = 0; i < frames * channels; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i / channels);
    return AudioEditorBuffer(std::move(samples), channels, 1000);
}

} // namespace zorv::test

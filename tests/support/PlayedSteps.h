#pragma once
// A test's play through a game, one step every other frame: a step either waits until the game's
// log holds a line or does what a player does. Once the steps are done the game is closed.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "UtilTestSupport.h"

namespace OstrinEngine::testing {

class PlayedSteps {
public:
    // Every awaited line starts with `prefix`, the game's own mark in its log.
    explicit PlayedSteps(std::string prefix) : prefix_(std::move(prefix)) {}

    void Await(const std::string& text) { steps_.push_back({text, nullptr}); }
    void Do(std::function<void()> action) { steps_.push_back({"", std::move(action)}); }

    // One frame's turn. A wait fails once it has lasted kGenerousWait, counted in real time, not
    // frames: a video's decoders work in real time.
    void OnFrame(int frame, const std::function<std::string()>& log, const std::function<void()>& close) {
        if (frame % 2 != 0) return;
        if (steps_.empty()) {
            close();
            return;
        }
        const Step& step = steps_.front();
        if (!step.awaited.empty()) {
            const std::string text = log();
            if (text.find(prefix_ + step.awaited) == std::string::npos) {
                const auto now = std::chrono::steady_clock::now();
                if (!waitingSince_) waitingSince_ = now;
                if (now - *waitingSince_ < kGenerousWait) return;
                ADD_FAILURE() << "the game never said \"" << prefix_ << step.awaited << "\"\n" << text;
                steps_.clear();
                return;
            }
            waitingSince_.reset();
        } else {
            step.action();
        }
        steps_.pop_front();
    }

private:
    struct Step {
        std::string awaited;
        std::function<void()> action;
    };
    std::string prefix_;
    std::deque<Step> steps_;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
};

}  // namespace OstrinEngine::testing

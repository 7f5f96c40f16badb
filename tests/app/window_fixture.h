#pragma once
// The fixture of the window tests: a fresh program folder per test, the
// 24-hour clock off, errors collected instead of shown, and the real main
// window built on demand. Test fixtures add their clock and hooks.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QSize>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

namespace test_support {

class t_window_test : public testing::Test {
protected:
    // The folder's name starts with the prefix and holds the test's name.
    explicit t_window_test(std::string folder_prefix) : folder_prefix_(std::move(folder_prefix)) {}

    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  (folder_prefix_ + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        platform::set_test_program_folder(folder_.string() + "/");
        platform::set_test_locale(platform::t_test_locale{false});
        widgets::set_error_reporter([this](QWidget*, const std::string& text) { errors_.push_back(text); });
        // Text typed but not entered when a window closes: not stored,
        // unless a test answers otherwise.
        widgets::set_test_three_way_hook([this](const std::string& text) {
            typed_text_questions_.push_back(text);
            return typed_text_answer_;
        });
    }

    void TearDown() override
    {
        form_.reset();
        widgets::set_error_reporter(nullptr);
        widgets::set_test_three_way_hook(nullptr);
        platform::set_test_clock(std::nullopt);
        platform::set_test_locale(std::nullopt);
        platform::set_test_program_folder(std::nullopt);
        std::filesystem::remove_all(folder_);
    }

    void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // Shows the window; with a paint box size given, the window is resized so
    // that the paint box has exactly that size.
    TMainForm& show(QSize paint_box = {})
    {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        QApplication::processEvents();
        if (paint_box.isValid()) {
            const QSize delta = paint_box - form_->CalendarPaintBox->size();
            form_->resize(form_->size() + delta);
            QApplication::processEvents();
        }
        form_->CalendarPaintBox->repaint();
        return *form_;
    }

    std::filesystem::path folder_;
    std::unique_ptr<TMainForm> form_;
    std::vector<std::string> errors_;
    std::vector<std::string> typed_text_questions_;
    widgets::t_answer typed_text_answer_ = widgets::t_answer::no;

private:
    std::string folder_prefix_;
};

}  // namespace test_support

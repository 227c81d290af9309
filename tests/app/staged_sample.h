#pragma once
// The sample installation as the scenario tests lay it out: the staged stand-in reader and the
// shipped Uninstaller.exe are its programs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/uninstall_test_support.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

// Lays out the installation options describe into layout, which the fixture keeps so that its
// TearDown can clean it; a layout that fails is a failure of the test.
inline sample::SampleInstallation& LayOutStagedSample(std::unique_ptr<sample::SampleInstallation>& layout,
                                                      sample::Options options)
{
    options.readerSource = TestBinPath(L"Lumora.exe");
    options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
    layout = std::make_unique<sample::SampleInstallation>(options);
    std::wstring error;
    EXPECT_TRUE(layout->LayOut(&error)) << uninstall_test::Utf8(error);
    return *layout;
}

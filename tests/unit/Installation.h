// A test installation: a folder holding the files the library reads, and
// the fake module library pointed at it.
#pragma once

#include "f_util.h"
#include "support/TempDir.h"
#include "FakeModuleLib.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFake();
        PortalVerTable = TPortalVerTable{};
        Fake().appPath = dir.prefix();
    }

    // The settings file exists; what it answers is the fake's ini.
    void WriteSettings() const { dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\n"); }
    void SetSetting(const std::string& key, bool result, std::int32_t stored) { Fake().ini[key] = {result, stored}; }
    // Both settings are read, and both are 0: the query goes on to the scan.
    void WriteSettingsThatSettleNothing()
    {
        WriteSettings();
        SetSetting("UserType", true, 0);
        SetSetting("InnerVerType", true, 0);
    }

    void WritePortalVer(const std::string& xml) const { dir.Write("AppComs/Main/PortalVer.cfg", xml); }

    void AddSubApp(const std::string& code, std::optional<std::string> modulePath)
    {
        Fake().codes.push_back(code);
        Fake().modulePaths[code] = std::move(modulePath);
    }

    std::int32_t Query(std::int32_t reserved = 0) const { return getPortalInVersion(root().c_str(), reserved); }
    std::string root() const { return dir.prefix(); }
    std::string settingsPath() const { return dir.prefix() + "AppComs\\Main\\KXStatic.cfg"; }

    TempDir dir;
};

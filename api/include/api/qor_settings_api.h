// The facade's settings by key path.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORSettingsApi : public QORFacadeBase<QORSettingsApi> {
 public:
  // ---- Settings by key path (qor_settings_by_key.cpp, qor_settings_discovery.cpp) ----
  // A key path names a setting through its groups ("page/title/color"); the
  // accessors drop one leading "qor://" or "dravik://". Each write announces
  // a settings change. The key "role" of the enumeration accessors reaches
  // setRole and getRole.
  QORResult<void> setSettingBool(const std::string& keypath, bool value);
  QORResult<bool> getSettingBool(const std::string& keypath);
  QORResult<void> setSettingInt(const std::string& keypath, int value);
  QORResult<int> getSettingInt(const std::string& keypath);
  QORResult<void> setSettingFloat(const std::string& keypath, float value);
  QORResult<float> getSettingFloat(const std::string& keypath);
  QORResult<void> setSettingString(const std::string& keypath, const std::string& value);
  QORResult<std::string> getSettingString(const std::string& keypath);
  QORResult<void> setSettingColor(const std::string& keypath, const types::Color& value);
  QORResult<types::Color> getSettingColor(const std::string& keypath);
  // Replaces only the four components of the stored colour.
  QORResult<void> setSettingColorRGBA(const std::string& keypath, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getSettingColorRGBA(const std::string& keypath);
  QORResult<void> setSettingEnum(const std::string& keypath, const std::string& value);
  QORResult<std::string> getSettingEnum(const std::string& keypath);
  // Discovery works on the record type alone and takes key paths as given.
  std::vector<std::string> findAllSettings();
  QORResult<reflection::PropertyType> getSettingType(const std::string& keypath);
  QORResult<std::vector<std::string>> getSettingEnumOptions(const std::string& keypath);

 protected:
  QORSettingsApi() = default;
  ~QORSettingsApi() = default;
};

}  // namespace qor

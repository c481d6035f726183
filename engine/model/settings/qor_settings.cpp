// The special members of the settings record, compiled once.
#include "engine/model/settings/qor_settings.h"

namespace qor::settings {

QORSettings::QORSettings() = default;
QORSettings::QORSettings(const QORSettings& other) = default;
QORSettings::QORSettings(QORSettings&& other) noexcept = default;
QORSettings& QORSettings::operator=(const QORSettings& other) = default;
QORSettings& QORSettings::operator=(QORSettings&& other) noexcept = default;
QORSettings::~QORSettings() = default;
bool QORSettings::operator==(const QORSettings& other) const = default;

}  // namespace qor::settings

// The common base of the facade's concern classes (api/qor_<concern>_api.h),
// each of which declares the methods of one concern. QOR derives from all of
// them; their definitions reach the rest of the facade (the other concerns'
// methods and, through servicesOf, the engine's services) through facade().
#pragma once

namespace qor {

class QOR;

template <typename Concern>
class QORFacadeBase {
 protected:
  QORFacadeBase() = default;
  ~QORFacadeBase() = default;

  // The facade this concern's methods belong to.
  QOR& facade() { return static_cast<QOR&>(static_cast<Concern&>(*this)); }
};

}  // namespace qor

// What a PDF shows, for tests that compare documents written in different
// ways: its objects as qpdf reads them, walked from the catalog,
// whatever they are numbered and however the file lays them out.
#pragma once

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::gfx::testing {

// What a document shows, whatever its objects are numbered and however its
// file lays them out: the objects reached from its trailer's /Root, each
// numbered by the order the walk reaches it, dictionaries by key, streams
// with their dictionary (no /Length) and their decoded data.
class Canonical {
 public:
  std::string of(QPDF& pdf) {
    std::string out;
    value(pdf.getTrailer().getKey("/Root"), out);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      QPDFObjectHandle object = pending_[i];
      out += "\nobject " + std::to_string(i) + ": ";
      if (object.isStream()) {
        value(object.getDict(), out, "/Length");
        const std::shared_ptr<Buffer> data = object.getStreamData(qpdf_dl_generalized);
        out += " stream ";
        if (data) out.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      } else {
        direct(object, out, "");
      }
    }
    return out;
  }

 private:
  void value(QPDFObjectHandle object, std::string& out, const std::string& skipped = "") {
    if (!object.isIndirect()) return direct(object, out, skipped);
    const auto [at, added] = numbers_.emplace(object.getObjGen(), pending_.size());
    if (added) pending_.push_back(object);
    out += "@" + std::to_string(at->second) + " ";
  }

  void direct(QPDFObjectHandle object, std::string& out, const std::string& skipped) {
    if (object.isArray()) {
      out += "[ ";
      for (QPDFObjectHandle item : object.aitems()) value(item, out);
      out += "] ";
    } else if (object.isDictionary()) {
      out += "<< ";
      for (const std::string& key : object.getKeys()) {
        QPDFObjectHandle entry = object.getKey(key);
        if (key == skipped || entry.isNull()) continue;
        out += key + " ";
        value(entry, out);
      }
      out += ">> ";
    } else if (object.isReal()) {
      out += std::to_string(object.getNumericValue()) + " ";
    } else {
      out += object.unparse() + " ";
    }
  }

  std::map<QPDFObjGen, std::size_t> numbers_;
  std::vector<QPDFObjectHandle> pending_;
};

inline std::string canonicalOf(const std::vector<std::uint8_t>& bytes) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("written", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out = Canonical().of(pdf);
  // A file qpdf had to repair (a wrong offset or length) says so.
  if (pdf.anyWarnings()) out += "\nread with warnings";
  return out;
}

}  // namespace qor::gfx::testing

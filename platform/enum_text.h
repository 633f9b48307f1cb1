// The words for one value of an enum, each enum keeping all of its words in
// one table: the English name that the JSON and messages use (null where the
// value names nothing) and the Japanese text of the progress log.
#pragma once

namespace qv {

struct EnumText {
  const char* name;
  const char* log;
};

}  // namespace qv

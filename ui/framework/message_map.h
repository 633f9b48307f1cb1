// Message maps: each class that handles messages keeps a static table of
// (message, notification code, control id, handler) rows and points to its
// base class's table, which is searched when its own has no row for a
// message. Rows are built with OnMessage / OnCommand from pointers to member
// functions, so a handler's signature is checked when the table is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ui/framework/window_constants.h"

namespace qv::ui {

class CCmdTarget;

using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM wParam,
                                   LPARAM lParam);

struct MessageMapEntry {
  std::uint32_t message;  // a window message, or WM_COMMAND
  std::uint32_t code;     // WM_COMMAND only: the notification code
  int id;                 // WM_COMMAND only: the control or command id
  MessageHandler handler;
};

struct MessageMap {
  const MessageMap* base;  // null for the root of the hierarchy
  std::span<const MessageMapEntry> entries;

  // The first row for the message in this map or, failing that, in the
  // maps behind it; null when none has one.
  const MessageMapEntry* Find(std::uint32_t message, WPARAM wParam) const;
};

namespace message_map_detail {

template <class Method>
struct MethodTraits;
template <class C, class R>
struct MethodTraits<R (C::*)()> {
  using Class = C;
  static constexpr bool kTakesParameters = false;
};
template <class C, class R>
struct MethodTraits<R (C::*)(WPARAM, LPARAM)> {
  using Class = C;
  static constexpr bool kTakesParameters = true;
};

// Calls the handler and turns its result (none, a number or a handle) into
// the message's result.
template <auto Method>
LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
  using Traits = MethodTraits<decltype(Method)>;
  auto& self = static_cast<typename Traits::Class&>(target);
  const auto call = [&] {
    if constexpr (Traits::kTakesParameters) {
      return (self.*Method)(wParam, lParam);
    } else {
      return (self.*Method)();
    }
  };
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    return 0;
  } else {
    return static_cast<LRESULT>(call());
  }
}

}  // namespace message_map_detail

// A row for a window message; the handler takes nothing or (WPARAM, LPARAM).
template <auto Method>
constexpr MessageMapEntry OnMessage(std::uint32_t message) {
  return {message, 0, 0, &message_map_detail::Invoke<Method>};
}

// A row for WM_COMMAND with notification `code` from control or command `id`;
// the handler takes nothing.
template <auto Method>
constexpr MessageMapEntry OnCommand(std::uint32_t code, int id) {
  return {WM_COMMAND, code, id, &message_map_detail::Invoke<Method>};
}

// The root of every class that handles messages.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  virtual const MessageMap* GetMessageMap() const;

  // Runs the handler that the message map chain has for the message; false
  // when it has none.
  bool DispatchToMap(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result);

  static const MessageMap kMessageMap;
};

}  // namespace qv::ui

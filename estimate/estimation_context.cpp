#include "estimate/estimation_context.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

constexpr int kLogBufferBytes = 1024;

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot
// start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Where text cut at `length` bytes must end so that its last character is
// whole.
int WholeCharacterEnd(const char* text, int length) {
  int start = length - 1;
  while (start > 0 && length - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  const int needed = SequenceLength(static_cast<unsigned char>(text[start]));
  return needed != 0 && start + needed > length ? start : length;
}

void AppendFormatted(EstimationContext& context, const char* format,
                     std::va_list args) {
  char buffer[kLogBufferBytes];
  const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (wanted < 0) {
    buffer[0] = '\0';
  } else if (wanted >= kLogBufferBytes) {
    buffer[WholeCharacterEnd(buffer, kLogBufferBytes - 1)] = '\0';
  }
  context.AppendText(buffer);
}

}  // namespace

EstimationContext::EstimationContext()
    : m_driveCount(0),
      m_notifyWindow(nullptr),
      m_inReport(false),
      m_selectedDrive(-1) {}

EstimationContext::~EstimationContext() = default;

void EstimationContext::AppendText(const char* text) {
  if (text == nullptr) text = "";
  std::lock_guard<std::mutex> hold(m_lock);
  m_allText += text;
  m_pendingText += text;
  if (m_inReport) m_resultText += text;
}

void EstimationContext::TakePendingText(std::string& out) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Swapping hands over the text without a copy and keeps the caller's
  // buffer for the next pending text.
  std::swap(out, m_pendingText);
  m_pendingText.clear();
}

void AppendLog(EstimationContext& context, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  AppendFormatted(context, format, args);
  va_end(args);
}

void AppendLogNotify(EstimationContext& context, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  AppendFormatted(context, format, args);
  va_end(args);
  if (context.m_notifyWindow != nullptr) {
    context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogTextPending);
  }
}

}  // namespace qv

// The record that the main window and the measurement worker share: the drive
// list, the drive of the current run, where progress notices go, and the
// three growing texts of the log.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace qv {

// Progress notice posted to m_notifyWindow; wParam is always 0.
inline constexpr std::uint32_t WM_LOG_UPDATE = 1025;  // WM_USER + 1
inline constexpr std::intptr_t kLogTextPending = 0;   // new pending text
inline constexpr std::intptr_t kLogRunEnded = 1;      // the run is over
inline constexpr std::intptr_t kLogShowHelp = 2;      // show the help text

inline constexpr int kMaxDrives = 100;

struct RunRecord;

struct EstimationContext {
  EstimationContext();
  ~EstimationContext();
  EstimationContext(const EstimationContext&) = delete;
  EstimationContext& operator=(const EstimationContext&) = delete;

  int m_driveCount;
  std::string m_driveNames[kMaxDrives];
  std::mutex m_lock;  // guards the three texts below, and nothing else
  NoticeTarget* m_notifyWindow;
  std::string m_allText;
  std::string m_resultText;
  std::string m_pendingText;
  bool m_inReport;
  int m_selectedDrive;
  // Whether a full run's second opinion may read more after the report,
  // where the report's probes leave the period weak: not in the replay of a
  // trace recorded before it did.
  bool m_addProbes = true;

  // Appends one finished text (null counts as empty) to m_allText and
  // m_pendingText, and to m_resultText while m_inReport is true. Posts
  // nothing.
  void AppendText(const char* text);

  // Moves the pending text into `out` and leaves m_pendingText empty.
  void TakePendingText(std::string& out);

  // Fills m_driveNames and m_driveCount from the drives present; on the
  // window's thread, before any worker exists.
  void EnumerateDrives();

  // Records the drive and the notice target and starts the worker thread
  // that runs the estimation, filling *record when it is not null. Returns
  // at once with the worker, which the caller keeps and joins when the run's
  // last notice arrives: the thread returns right after posting it, and must
  // be gone before anything it used is torn down. The record belongs to the
  // caller, who reads it only once the worker has been joined.
  std::jthread StartEstimation(int drive, NoticeTarget* window,
                               RunRecord* record = nullptr);
};

// printf-style formatting into a 1,024-byte buffer, then AppendText. Longer
// results are cut to 1,023 bytes.
void AppendLog(EstimationContext& context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same, then WM_LOG_UPDATE with lParam 0 to m_notifyWindow, outside the
// lock.
void AppendLogNotify(EstimationContext& context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace qv

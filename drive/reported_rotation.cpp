#include "drive/reported_rotation.h"

#include <cstdio>

#include "drive/device_commands.h"
#include "drive/rotation_requests.h"
#include "platform/platform.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

using Answer = std::optional<ReportedRotation>;

// Page B1h, when page 00h lists it: some bridges hang on pages they lack.
Answer AskBlockCharacteristics(DeviceHandle device) {
  unsigned char pages[kSupportedPagesBytes];
  DeviceCommand list = BuildSupportedPagesCommand(pages);
  if (!SendDriveCommand(device, list)) return std::nullopt;
  const std::optional<std::bitset<256>> listed = ParseSupportedPages(list);
  if (!listed || !listed->test(kBlockCharacteristicsPage)) return std::nullopt;
  unsigned char page[kBlockCharacteristicsBytes];
  DeviceCommand ask = BuildBlockCharacteristicsCommand(page);
  if (!SendDriveCommand(device, ask)) return std::nullopt;
  return ParseBlockCharacteristicsReply(ask);
}

Answer AskAtaIdentify(DeviceHandle device, CommandRoute route) {
  unsigned char data[kIdentifyBytes];
  DeviceCommand ask = BuildAtaIdentifyCommand(data, route);
  if (!SendDriveCommand(device, ask)) return std::nullopt;
  return ParseAtaIdentifyReply(ask);
}

Answer AskAtaIdentifyCommand(DeviceHandle device) {
  return AskAtaIdentify(device, CommandRoute::kScsi);
}

Answer AskAtaIdentifyThroughPort(DeviceHandle device) {
  return AskAtaIdentify(device, CommandRoute::kAtaPort);
}

Answer AskSeekPenalty(DeviceHandle device) {
  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  alignas(8) unsigned char descriptor[kPropertyQueryBytes] = {};
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlStorageQueryProperty, query,
                          sizeof query, descriptor, sizeof descriptor,
                          &returned)) {
    return std::nullopt;
  }
  return ParseSeekPenaltyReply(descriptor, returned);
}

bool IsConclusive(const ReportedRotation& rotation) {
  return rotation.kind == ReportedRotation::Kind::kRate ||
         rotation.kind == ReportedRotation::Kind::kNonRotating;
}

}  // namespace

ReportedRotation QueryReportedRotation(int drive) {
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", drive);
  Platform& os = Os();
  constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;
  // The Windows pass-throughs want write access, which only administrators
  // get; a read-only handle still answers the seek-penalty property.
  DeviceHandle device =
      os.OpenDevice(path, kAccessRead | kAccessWrite, kShareBoth, 0);
  if (device == kInvalidDevice) {
    device = os.OpenDevice(path, kAccessRead, kShareBoth, 0);
  }
  if (device == kInvalidDevice) return {};

  ReportedRotation found;
  for (Answer (*ask)(DeviceHandle) :
       {AskBlockCharacteristics, AskAtaIdentifyCommand,
        AskAtaIdentifyThroughPort, AskSeekPenalty}) {
    const Answer answer = ask(device);
    if (!answer) continue;
    if (IsConclusive(*answer)) {
      found = *answer;
      break;
    }
    if (found.kind == ReportedRotation::Kind::kNoAnswer) found = *answer;
  }
  os.CloseDevice(device);
  return found;
}

}  // namespace qv

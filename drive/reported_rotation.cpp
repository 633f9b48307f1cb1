#include "drive/reported_rotation.h"

#include <cstdio>

#include "drive/rotation_requests.h"
#include "platform/platform.h"

namespace qv {

namespace {

using Answer = std::optional<ReportedRotation>;

Answer AskScsi(DeviceHandle device, ScsiRequest request,
               Answer (*parse)(const ScsiRequest&)) {
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlScsiPassThrough, request.area,
                          kScsiRequestHeaderBytes, request.area,
                          request.outSize, &returned)) {
    return std::nullopt;
  }
  return parse(request);
}

Answer AskBlockCharacteristics(DeviceHandle device) {
  return AskScsi(device, BuildBlockCharacteristicsRequest(),
                 ParseBlockCharacteristicsReply);
}

Answer AskAtaIdentifyCommand(DeviceHandle device) {
  return AskScsi(device, BuildAtaIdentifyCommandRequest(),
                 ParseAtaIdentifyCommandReply);
}

Answer AskAtaIdentify(DeviceHandle device) {
  AtaRequest request = BuildAtaIdentifyRequest();
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlAtaPassThrough, request.area,
                          kAtaRequestBytes, request.area, kAtaRequestBytes,
                          &returned)) {
    return std::nullopt;
  }
  return ParseAtaIdentifyReply(request);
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
       {AskBlockCharacteristics, AskAtaIdentifyCommand, AskAtaIdentify,
        AskSeekPenalty}) {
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

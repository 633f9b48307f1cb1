/*
 * Finds out what a drive says of its own rotation by putting up to five questions to it on one
 * handle. QueryReportedRotation() first fills an Asking with the listed pages and the ATA
 * permission, and each question consults it before sending anything. A question that is skipped,
 * fails or gets no usable reply returns nothing, and the next one is tried. The first conclusive
 * answer ends the search.
 */
#include "drive/reported_rotation.h"

#include <bitset>
#include <cstdio>

#include "drive/device_commands.h"
#include "drive/rotation_requests.h"
#include "platform/platform.h"
#include "platform/byte_order.h"
#include "platform/rotation_layouts.h"
#include "platform/storage_descriptor.h"

namespace qv {

namespace {

using Answer = std::optional<ReportedRotation>;

// Process-wide and read anew by each query, so a change affects later queries only.
bool g_ataToUsbBridges = false;

// What the questions go by: the pages that page 00h lists (some bridges
// hang on a page they lack), and whether ATA PASS-THROUGH may be sent.
struct Asking {
  DeviceHandle device = kInvalidDevice;
  std::bitset<256> pages;
  bool ata = false;
};

// A failed or unusable list becomes an empty set, which skips both page questions; the ATA and
// seek-penalty questions do not depend on it.
std::bitset<256> ListedPages(DeviceHandle device) {
  unsigned char data[kSupportedPagesBytes];
  DeviceCommand list = BuildSupportedPagesCommand(data);
  if (!SendDriveCommand(device, list)) return {};
  return ParseSupportedPages(list).value_or(std::bitset<256>{});
}

// The bus of the drive, from its storage device descriptor.
std::uint32_t BusType(DeviceHandle device) {
  const unsigned char query[kPropertyQueryBytes] = {};
  alignas(8) unsigned char descriptor[kDescriptorHeaderBytes] = {};
  std::uint32_t returned = 0;
  // The reply must reach past the four bytes of the bus type; otherwise the zeroed buffer would be
  // read as if the driver had named a bus.
  if (!Os().DeviceControl(device, kControlStorageQueryProperty, query,
                          sizeof query, descriptor, sizeof descriptor,
                          &returned) ||
      returned < kDescriptorBusTypeOffset + 4) {
    // An unknown bus is not kBusTypeUsb, so ATA PASS-THROUGH stays allowed for it.
    return kBusTypeUnknown;
  }
  return LoadLe32(descriptor + kDescriptorBusTypeOffset);
}

Answer AskBlockCharacteristics(const Asking& asking) {
  if (!asking.pages.test(kBlockCharacteristicsPage)) return std::nullopt;
  unsigned char page[kBlockCharacteristicsBytes];
  DeviceCommand ask = BuildBlockCharacteristicsCommand(page);
  if (!SendDriveCommand(asking.device, ask)) return std::nullopt;
  return ParseBlockCharacteristicsReply(ask);
}

Answer AskAtaInformation(const Asking& asking) {
  if (!asking.pages.test(kAtaInformationPage)) return std::nullopt;
  unsigned char page[kAtaInformationBytes];
  DeviceCommand ask = BuildAtaInformationCommand(page);
  if (!SendDriveCommand(asking.device, ask)) return std::nullopt;
  return ParseAtaInformationReply(ask);
}

// Shared by the two wrappers below, which fix the route so that they fit the one-argument
// signature of the question table.
Answer AskAtaIdentify(const Asking& asking, CommandRoute route) {
  if (!asking.ata) return std::nullopt;
  unsigned char data[kIdentifyBytes];
  DeviceCommand ask = BuildAtaIdentifyCommand(data, route);
  if (!SendDriveCommand(asking.device, ask)) return std::nullopt;
  return ParseAtaIdentifyReply(ask);
}

Answer AskAtaIdentifyCommand(const Asking& asking) {
  return AskAtaIdentify(asking, CommandRoute::kScsi);
}

Answer AskAtaIdentifyThroughPort(const Asking& asking) {
  return AskAtaIdentify(asking, CommandRoute::kAtaPort);
}

Answer AskSeekPenalty(const Asking& asking) {
  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  alignas(8) unsigned char descriptor[kPropertyQueryBytes] = {};
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(asking.device, kControlStorageQueryProperty, query,
                          sizeof query, descriptor, sizeof descriptor,
                          &returned)) {
    return std::nullopt;
  }
  // `returned` goes along so that the parser can tell how much of the zeroed descriptor was really
  // filled.
  return ParseSeekPenaltyReply(descriptor, returned);
}

// Other kinds are kept only as a fallback, because a later question may still give a rate or say
// that nothing rotates.
bool IsConclusive(const ReportedRotation& rotation) {
  return rotation.kind == ReportedRotation::Kind::kRate ||
         rotation.kind == ReportedRotation::Kind::kNonRotating;
}

}  // namespace

void SendAtaPassThroughToUsbBridges(bool send) { g_ataToUsbBridges = send; }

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

  Asking asking;
  asking.device = device;
  asking.pages = ListedPages(device);
  // With the setting on, the bus is not asked at all. With it off, only a drive reported as USB is
  // denied the ATA commands.
  asking.ata = g_ataToUsbBridges || BusType(device) != kBusTypeUsb;
  ReportedRotation found;
  // The order decides which answer wins: the listed pages come first, then IDENTIFY DEVICE by each
  // route, and last the seek-penalty property, which needs no pass-through.
  for (Answer (*ask)(const Asking&) :
       {AskBlockCharacteristics, AskAtaInformation, AskAtaIdentifyCommand,
        AskAtaIdentifyThroughPort, AskSeekPenalty}) {
    const Answer answer = ask(asking);
    if (!answer) continue;
    if (IsConclusive(*answer)) {
      found = *answer;
      break;
    }
    // The earliest inconclusive answer is kept and later ones do not replace it. If the first page
    // is inconclusive and IDENTIFY DEVICE then gives a rate, the rate is returned; if nothing
    // conclusive follows, the first page's answer stands.
    if (found.kind == ReportedRotation::Kind::kNoAnswer) found = *answer;
  }
  // The loop leaves by `break` and not by `return`, so the handle is closed on this path whatever
  // was found.
  os.CloseDevice(device);
  return found;
}

}  // namespace qv

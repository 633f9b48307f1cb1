/*
 * Builds sense data in a local array, then copies it into the command together with its length and
 * CHECK CONDITION, so that the three always agree.
 */
#include "platform/sense_layouts.h"

#include <cstring>

namespace qv {

void AnswerFixedSense(unsigned char key, unsigned char asc, unsigned char ascq,
                      DeviceCommand& command) {
  unsigned char sense[kFixedSenseBytes] = {kSenseFixed, 0, key};
  // Counts the bytes after byte 7: 18 - 8 = 10.
  sense[7] = kFixedSenseBytes - 8;
  sense[12] = asc;
  sense[13] = ascq;
  std::memcpy(command.sense, sense, sizeof sense);
  command.senseLength = sizeof sense;
  command.status = kStatusCheckCondition;
}

void AnswerAtaStatusSense(unsigned char key, const AtaRegisters& registers,
                          DeviceCommand& command) {
  unsigned char sense[8 + kAtaStatusReturnBytes] = {
      kSenseDescriptor, key, kAscAtaInformation, kAscqAtaInformation};
  // One descriptor follows the 8-byte header, making 22 bytes in all.
  sense[7] = kAtaStatusReturnBytes;
  unsigned char* d = sense + 8;
  d[0] = kAtaStatusReturnDescriptor;
  // The descriptor's own length leaves out its type and length bytes: 14 - 2 = 12.
  d[1] = kAtaStatusReturnBytes - 2;
  d[2] = 1;  // EXTEND: all 48 bits of the address are given
  d[3] = registers.error;
  d[4] = static_cast<unsigned char>(registers.count >> 8);
  d[5] = static_cast<unsigned char>(registers.count);
  // Each pass writes one byte of the upper half of the address, then its partner 24 bits lower. An
  // lba of 010203040506h fills d[6] to d[11] with 03 06 02 05 01 04.
  for (int i = 0; i < 3; ++i) {
    d[6 + 2 * i] = static_cast<unsigned char>(registers.lba >> (24 + 8 * i));
    d[7 + 2 * i] = static_cast<unsigned char>(registers.lba >> (8 * i));
  }
  d[12] = registers.device;
  d[13] = registers.status;
  std::memcpy(command.sense, sense, sizeof sense);
  command.senseLength = sizeof sense;
  command.status = kStatusCheckCondition;
}

}  // namespace qv

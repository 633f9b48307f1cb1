// Drive commands in the Windows pass-through areas: the SCSI_PASS_THROUGH
// request as the capacity query has always sent it, and the port's ATA
// registers answered as a translating bridge answers them.
#include "platform/windows/pass_through_areas.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/sense_layouts.h"

namespace qv {
namespace {

// The 10-byte READ CAPACITY command, whose answer is 8 bytes long. The caller keeps ownership of
// the buffer, which must have room for those 8 bytes. The timeout stays at its default.
DeviceCommand ReadCapacity10(unsigned char* data) {
  DeviceCommand command;
  command.blockLength = 10;
  command.block[0] = 0x25;
  command.direction = CommandDirection::kFromDevice;
  command.data = data;
  command.dataBytes = 8;
  return command;
}

// Checks the request by raw byte offsets as well as by field, so a change in packing or field
// order shows up. The numbers are those of the 32-bit SCSI_PASS_THROUGH, which is 44 bytes long.
TEST(WindowsPassThroughArea, TheScsiRequestKeepsItsLayout) {
  unsigned char data[8];
  const DeviceCommand command = ReadCapacity10(data);
  static ScsiPassThroughArea area;
  DWORD inSize = 0;
  DWORD outSize = 0;
  ASSERT_TRUE(BuildScsiArea(command, &area, &inSize, &outSize));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&area);
  EXPECT_EQ(inSize, 44u);
  // The output size reaches to the end of the expected data: 80 bytes before it plus 8 of capacity
  // answer make 88.
  EXPECT_EQ(outSize, 88u);
  EXPECT_EQ(offsetof(ScsiPassThroughArea, sense), 48u);
  EXPECT_EQ(offsetof(ScsiPassThroughArea, data), 80u);
  EXPECT_EQ(bytes[0], 44);  // Length
  EXPECT_EQ(bytes[6], 10);  // CdbLength
  EXPECT_EQ(bytes[7], 24);  // SenseInfoLength
  EXPECT_EQ(bytes[8], 1);   // DataIn
  EXPECT_EQ(area.header.DataTransferLength, 8u);
  EXPECT_EQ(area.header.TimeOutValue, 5u);
  EXPECT_EQ(area.header.DataBufferOffset, 80u);
  EXPECT_EQ(area.header.SenseInfoOffset, 48u);
  // The command block is the last field of the header: it starts at byte 28 and its 16 bytes end
  // at 44.
  EXPECT_EQ(bytes[28], 0x25);

  // The answer comes back into the command.
  area.header.ScsiStatus = 2;
  // Plays the driver's part by writing a check condition, 18 bytes of sense and a transfer length
  // of 0 into the header. With 8 bytes asked for and none moved, the residual must be 8.
  area.header.SenseInfoLength = 18;
  area.header.DataTransferLength = 0;
  area.sense[0] = 0x70;
  area.sense[2] = 0x06;
  DeviceCommand answered = command;
  ReadScsiArea(area, answered);
  EXPECT_EQ(answered.status, 2);
  EXPECT_EQ(answered.senseLength, 18u);
  EXPECT_EQ(answered.sense[2], 0x06);
  EXPECT_EQ(answered.residual, 8u);

  // One byte more than the data room must be refused, not cut down to fit.
  DeviceCommand tooLong = command;
  tooLong.dataBytes = kPassThroughDataRoom + 1;
  EXPECT_FALSE(BuildScsiArea(tooLong, &area, &inSize, &outSize));
}

// IDENTIFY DEVICE wrapped in a 16-byte ATA PASS-THROUGH command: one block from the device, with
// the sector count in byte 6 and the ATA command in byte 14. The buffer must hold 512 bytes.
DeviceCommand AtaIdentify(unsigned char* data) {
  DeviceCommand command;
  command.blockLength = 16;
  command.block[0] = 0x85;
  command.block[1] = 4 << 1;
  command.block[2] = 0x0E;
  command.block[6] = 1;
  command.block[14] = 0xEC;
  command.route = CommandRoute::kAtaPort;
  command.direction = CommandDirection::kFromDevice;
  command.data = data;
  command.dataBytes = 512;
  command.timeoutMs = 2500;
  return command;
}

TEST(WindowsPassThroughArea, TheAtaRegistersAnswerAsABridgeDoes) {
  unsigned char data[512];
  const DeviceCommand command = AtaIdentify(data);
  static AtaPassThroughArea area;
  DWORD size = 0;
  ASSERT_TRUE(BuildAtaArea(command, &area, &size));
  EXPECT_EQ(area.header.Length, sizeof area.header);
  EXPECT_EQ(area.header.AtaFlags, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_IN);
  EXPECT_EQ(area.header.DataTransferLength, 512u);
  EXPECT_EQ(area.header.TimeOutValue, 3u);  // seconds, rounded up
  EXPECT_EQ(size, offsetof(AtaPassThroughArea, data) + 512);
  // Register order on the way in is features, count, three address bytes, device, command,
  // reserved. The count from block[6] lands at index 1 and the command from block[14] at index 6.
  EXPECT_EQ(std::vector<unsigned char>(area.header.CurrentTaskFile,
                                       area.header.CurrentTaskFile + 8),
            (std::vector<unsigned char>{0, 1, 0, 0, 0, 0, 0xEC, 0}));

  // Bit 0 of the ATA status is the error bit: 0x50 has it clear and gives a good status, 0x51 has
  // it set and gives a check condition.
  const struct {
    unsigned char status;
    unsigned char scsiStatus;
  } cases[] = {{0x50, kStatusGood}, {0x51, kStatusCheckCondition}};
  for (const auto& c : cases) {
    // On completion the same array holds results: index 0 is now the error register and index 6
    // the status register.
    area.header.CurrentTaskFile[0] = c.status & 1 ? 0x04 : 0;  // ABRT
    area.header.CurrentTaskFile[6] = c.status;
    area.header.DataTransferLength = 512;
    area.data[434] = 0x20;
    DeviceCommand answered = command;
    ReadAtaArea(area, answered);
    EXPECT_EQ(answered.status, c.scsiStatus) << int{c.status};
    EXPECT_EQ(answered.residual, 0u);
    // The answer's bytes must be copied out of the area into the buffer the command points to.
    EXPECT_EQ(data[434], 0x20);
    if (c.scsiStatus == kStatusGood) continue;
    // Descriptor sense has an 8-byte header, so the ATA descriptor starts at byte 8. Its own bytes
    // 3 and 13, the error and status registers, are therefore sense bytes 11 and 21.
    EXPECT_EQ(answered.sense[0], kSenseDescriptor);
    EXPECT_EQ(answered.sense[1], kSenseAbortedCommand);
    EXPECT_EQ(answered.sense[8], kAtaStatusReturnDescriptor);
    EXPECT_EQ(answered.sense[8 + 3], 0x04);   // ERROR
    EXPECT_EQ(answered.sense[8 + 13], 0x51);  // STATUS
  }
}

}  // namespace
}  // namespace qv

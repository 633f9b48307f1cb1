// What a disk says about itself, for the storage device descriptor.
//
// A disk that answers SCSI (SATA and SAS disks, USB and FireWire bridges)
// gives its vendor, product and revision from a standard INQUIRY and its
// serial number from the unit serial number page (0x80), all as delivered,
// trailing spaces included. USB bridges are not asked for that page (many
// hang on it, which is why the kernel never asks them); their serial number
// is the one the USB device itself reports. Disks without SCSI (NVMe,
// virtio, memory cards) give what the kernel shows of them in sysfs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/system_calls.h"
#include "platform/storage_descriptor.h"

namespace qv {

// The bus, told by where the disk sits in the sysfs device tree
// (`sysfsPath` resolved): kBusTypeUsb, kBusType1394, kBusTypeRaid (md),
// kBusTypeNvme, kBusTypeSata (libata, which serves PATA too), kBusTypeScsi,
// or kBusTypeUnknown (virtio, loop, memory cards, an empty path).
std::uint32_t BusTypeFromSysfsPath(const std::string& sysfsPath);

// The identity of the disk open as `fd` whose sysfs directory is
// `sysfsPath` (may be empty: then only SCSI is asked). Reads only.
StorageIdentity QueryDeviceIdentity(SystemCalls& calls, int fd,
                                    const std::string& sysfsPath);

}  // namespace qv

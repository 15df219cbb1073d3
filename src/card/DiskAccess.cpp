/*
 * Opens a card's device node, unmounts whatever is mounted from it, and has the kernel reread its
 * partition table. Each job first tries the plain system call and, where the kernel refuses for
 * lack of permission, asks the UDisks2 service on the system bus to do it instead. Call is the one
 * path to that service and turns its refusals into readable reasons. BlockObject maps a device
 * node to the service's object. MountsOfDisk reads the kernel's mount table and sysfs to find what
 * is mounted from a disk or its partitions.
 */
#include "card/DiskAccess.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace zk {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManager = "/org/freedesktop/UDisks2/Manager";

// The polkit action the service checks for each call, so a refusal can say what to allow.
const char* PolkitAction(const char* method) {
    // Used only to word a refusal, so that it names the polkit action to allow; a method not
    // listed gets the generic udisks2 prefix.
    if (std::strcmp(method, "OpenDevice") == 0) {
        return "org.freedesktop.udisks2.open-device";
    }
    if (std::strcmp(method, "Unmount") == 0) {
        return "org.freedesktop.udisks2.filesystem-unmount-others";
    }
    if (std::strcmp(method, "Rescan") == 0) {
        return "org.freedesktop.udisks2.rescan";
    }
    return "org.freedesktop.udisks2";
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

// One synchronous call to the disk service. Returns the reply (the caller unrefs it) or null
// with the reason in *why.
GVariant* Call(const std::string& object, const char* interface, const char* method,
               GVariant* parameters, const char* replyType, int timeoutMs, GUnixFDList** fds,
               std::string* why) {
    GError* error = nullptr;
    // A bus connection is fetched for each call and released right after the call returns.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        if (why) {
            *why = std::string("the system's disk service (UDisks2) cannot be reached: ") +
                   (error ? error->message : "no system bus");
        }
        if (error) {
            g_error_free(error);
        }
        // parameters is a floating variant that the bus call would have consumed; sinking and
        // dropping it here keeps the caller's new variant from leaking when no bus is reachable.
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, kService, object.c_str(), interface, method, parameters,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs,
        nullptr, fds, nullptr, &error);
    g_object_unref(bus);
    if (reply) {
        return reply;
    }
    if (why) {
        // The remote error name is taken before stripping, because stripping removes that name
        // from the message text.
        gchar* remote = error ? g_dbus_error_get_remote_error(error) : nullptr;
        const std::string name = remote ? remote : "";
        g_free(remote);
        if (error) {
            g_dbus_error_strip_remote_error(error);
        }
        const std::string message = error ? error->message : "no answer";
        // A substring match, so the service's NotAuthorized errors and their longer variants all
        // get the polkit wording.
        if (name.find("NotAuthorized") != std::string::npos) {
            *why = std::string("the system's disk service (UDisks2) refused ") + method +
                   ": polkit did not allow " + PolkitAction(method) + " (" + message + ")";
        } else if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
                   name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
            *why = "the system's disk service (UDisks2) is not running";
        } else {
            *why = std::string("the system's disk service (UDisks2) failed ") + method + ": " +
                   message;
        }
    }
    if (error) {
        g_error_free(error);
    }
    return nullptr;
}

GVariant* EmptyOptions() {
    return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
}

// The service's block object of a device node ("/dev/sdb", a symlink to it), or "".
std::string BlockObject(const std::string& node, std::string* why) {
    GVariantBuilder spec;
    g_variant_builder_init(&spec, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&spec, "{sv}", "path", g_variant_new_string(node.c_str()));
    // ResolveDevice takes {"path": node} and replies with a list of object paths, of which only
    // the first is used.
    GVariant* reply = Call(kManager, "org.freedesktop.UDisks2.Manager", "ResolveDevice",
                           g_variant_new("(a{sv}@a{sv})", &spec, EmptyOptions()), "(ao)", -1,
                           nullptr, why);
    if (!reply) {
        return {};
    }
    std::string object;
    GVariantIter* objects = nullptr;
    g_variant_get(reply, "(ao)", &objects);
    const gchar* path = nullptr;
    // "&o" borrows the string from the reply, so it is copied into object before the reply is
    // released.
    if (g_variant_iter_next(objects, "&o", &path)) {
        object = path;
    }
    g_variant_iter_free(objects);
    g_variant_unref(reply);
    if (object.empty() && why) {
        *why = "the system's disk service (UDisks2) does not know " + node;
    }
    return object;
}

bool IsBlockDevice(const std::string& path) {
    struct stat st {};
    // stat follows symlinks, so a link such as one under /dev/disk/by-id counts as the block
    // device it points to.
    return stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

std::string KernelName(const std::string& path) {
    char resolved[PATH_MAX];
    // A symlink resolves to its target's name, e.g. "/dev/disk/by-id/x" pointing at /dev/sdb gives
    // "sdb". When realpath fails, the last part of the path as given is used.
    const std::string real = realpath(path.c_str(), resolved) ? resolved : path;
    const size_t slash = real.rfind('/');
    return slash == std::string::npos ? real : real.substr(slash + 1);
}

// "/proc/self/mountinfo" writes spaces and other special characters of a mount point as octal.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, e.g. "\040" becomes a space. A
        // backslash with fewer than three characters after it is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

struct Mounted {
    std::string name;        // kernel name of the mounted device ("sdb1")
    std::string mountPoint;
};

// The mounted file systems on a whole disk or on its partitions.
std::vector<Mounted> MountsOfDisk(const std::string& diskName) {
    std::vector<Mounted> found;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        // The first five fields of mountinfo are the mount ID, the parent ID, major:minor, the
        // root and the mount point. Lines with fewer are skipped.
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) {
            continue;
        }
        char target[PATH_MAX];
        // /sys/dev/block/MAJ:MIN links into the sysfs device tree, where a partition's folder sits
        // inside its disk's, e.g. .../block/sdb/sdb1 gives name "sdb1" and parent "sdb".
        const std::string link = "/sys/dev/block/" + device;
        if (!realpath(link.c_str(), target)) {
            continue;
        }
        const std::string path = target;
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1);
        const std::string parentPath = path.substr(0, slash);
        const std::string parentName = parentPath.substr(parentPath.rfind('/') + 1);
        // Matches both a disk mounted whole and any of its partitions.
        if (name == diskName || parentName == diskName) {
            found.push_back({name, Unescape(mountPoint)});
        }
    }
    return found;
}

}  // namespace

CardDevice OpenCardDevice(const std::string& path, bool writable) {
    CardDevice device;
    device.fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (device.fd >= 0) {
        return device;
    }
    // errno is saved here and restored on every failure below, so callers see the open's own
    // error, not one left by the D-Bus calls.
    const int denied = errno;
    device.error = path + ": " + std::strerror(denied);
    // Only a permission refusal on a block device goes to the service. A missing file or an image
    // file fails directly.
    if ((denied != EACCES && denied != EPERM) || !IsBlockDevice(path)) {
        errno = denied;
        return device;
    }
    // Not permitted: the disk service opens it for us once polkit agrees. Asking may show the
    // user a password prompt, hence the long wait.
    std::string why;
    const std::string object = BlockObject(path, &why);
    if (object.empty()) {
        device.error += "; " + why;
        errno = denied;
        return device;
    }
    GUnixFDList* fds = nullptr;
    // The reply "(h)" holds an index into the returned descriptor list, not a descriptor.
    GVariant* reply = Call(object, "org.freedesktop.UDisks2.Block", "OpenDevice",
                           g_variant_new("(s@a{sv})", writable ? "rw" : "r", EmptyOptions()), "(h)",
                           120000, &fds, &why);
    if (!reply) {
        device.error += "; " + why;
        errno = denied;
        return device;
    }
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    GError* error = nullptr;
    // g_unix_fd_list_get returns a duplicate, so the list can be released while fd stays open.
    const int fd = fds ? g_unix_fd_list_get(fds, index, &error) : -1;
    if (fds) {
        g_object_unref(fds);
    }
    if (fd < 0) {
        device.error += "; the disk service gave no descriptor";
        if (error) {
            g_error_free(error);
        }
        errno = denied;
        return device;
    }
    // Close-on-exec matches the direct open, so spawned tools do not inherit the descriptor.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    device.fd = fd;
    device.throughService = true;
    device.error.clear();
    return device;
}

bool UnmountCard(const std::string& diskPath, std::string* why) {
    // An image file has no mounts of its own, so there is nothing to unmount.
    if (!IsBlockDevice(diskPath)) {
        return true;
    }
    const std::string diskName = KernelName(diskPath);
    std::string refusal;
    for (const Mounted& mount : MountsOfDisk(diskName)) {
        // With no flags a busy file system fails with EBUSY. That is recorded as "in use" and not
        // passed on to the service, which would refuse it too.
        if (umount2(mount.mountPoint.c_str(), 0) == 0) {
            continue;
        }
        if (errno == EBUSY) {
            refusal = "in use";
            continue;
        }
        // Not permitted: the disk service unmounts for the user.
        std::string failed;
        // Any other failure, such as missing rights, is retried through the service's
        // Filesystem.Unmount on the partition's node.
        const std::string object = BlockObject("/dev/" + mount.name, &failed);
        GVariant* reply = object.empty()
                              ? nullptr
                              : Call(object, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                                     g_variant_new("(@a{sv})", EmptyOptions()), nullptr, 60000,
                                     nullptr, &failed);
        if (reply) {
            g_variant_unref(reply);
        } else {
            refusal = failed;
        }
    }
    std::string left;
    // Success is judged by what is still mounted afterwards, not by each call's result. Only the
    // last refusal's reason is kept for *why.
    for (const Mounted& mount : MountsOfDisk(diskName)) {
        left += (left.empty() ? "" : ", ") + mount.mountPoint;
    }
    if (!left.empty() && why) {
        *why = left + (refusal.empty() ? "" : " (" + refusal + ")");
    }
    return left.empty();
}

bool RereadPartitionTable(int fd, const std::string& diskPath, std::string* why) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        return true;  // an image: nobody else keeps its table
    }
    // The table written through fd is flushed first, so the kernel rereads what was just written.
    fsync(fd);
    if (ioctl(fd, BLKRRPART) == 0) {
        return true;
    }
    const int failed = errno;
    if (failed == EINVAL) {
        return true;  // a device without partitions of its own (a loop device without them)
    }
    // Errors other than a refusal of rights, EBUSY among them, end the call here with the reason.
    if (failed != EACCES && failed != EPERM) {
        if (why) {
            *why = std::string("the new partition table cannot be read back: ") +
                   std::strerror(failed);
        }
        return false;
    }
    // Without the right to issue BLKRRPART, the service's Rescan of the disk's block object does
    // it for the user.
    const std::string object = BlockObject(diskPath, why);
    if (object.empty()) {
        return false;
    }
    GVariant* reply = Call(object, "org.freedesktop.UDisks2.Block", "Rescan",
                           g_variant_new("(@a{sv})", EmptyOptions()), nullptr, 60000, nullptr, why);
    if (!reply) {
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace zk

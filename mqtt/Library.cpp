/*
 * Loads libmosquitto at run time and fills a table of its functions for the rest of the MQTT code.
 * The first call does the work, and its outcome, table or error text, is kept for the life of the
 * process. The table is handed out only if every listed function was found and the library was
 * initialised.
 */
#include "mqtt/Library.h"

#include <mutex>

#include <dlfcn.h>

namespace mqtt {

namespace {

// Starts as a failure; ok is set only at the very end of load().
struct Loaded {
    Mosquitto table{};
    bool ok = false;
    std::string error;
};

// Keeps the first missing name alone, for the error text. The cast takes the type from the field,
// so nothing checks that name and field belong together.
template <typename F>
bool resolve(void* handle, const char* name, F* out, std::string* missing)
{
    *out = reinterpret_cast<F>(::dlsym(handle, name));
    if (!*out && missing->empty())
        *missing = name;
    return *out != nullptr;
}

Loaded load()
{
    Loaded l;
    const std::string prefix = std::string(kMosquittoLibrary) + " could not be loaded: ";
    // Never closed: its threads and OpenSSL's state live as long as the process.
    void* h = ::dlopen(kMosquittoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // Read once into a variable, since dlerror clears its message when called and may return
        // null.
        const char* why = ::dlerror();
        l.error = prefix + (why ? why : "unknown reason");
        return l;
    }
    Mosquitto& t = l.table;
    std::string missing;
    // A field added to Mosquitto needs a line here as well: without one it stays null and the
    // check below does not notice.
    resolve(h, "mosquitto_lib_init", &t.lib_init, &missing);
    resolve(h, "mosquitto_connack_string", &t.connack_string, &missing);
    resolve(h, "mosquitto_strerror", &t.strerror, &missing);
    resolve(h, "mosquitto_new", &t.create, &missing);
    resolve(h, "mosquitto_destroy", &t.destroy, &missing);
    resolve(h, "mosquitto_int_option", &t.int_option, &missing);
    resolve(h, "mosquitto_connect_callback_set", &t.connect_callback_set, &missing);
    resolve(h, "mosquitto_disconnect_callback_set", &t.disconnect_callback_set, &missing);
    resolve(h, "mosquitto_publish_callback_set", &t.publish_callback_set, &missing);
    resolve(h, "mosquitto_log_callback_set", &t.log_callback_set, &missing);
    resolve(h, "mosquitto_will_set", &t.will_set, &missing);
    resolve(h, "mosquitto_username_pw_set", &t.username_pw_set, &missing);
    resolve(h, "mosquitto_tls_set", &t.tls_set, &missing);
    resolve(h, "mosquitto_tls_opts_set", &t.tls_opts_set, &missing);
    resolve(h, "mosquitto_connect_async", &t.connect_async, &missing);
    resolve(h, "mosquitto_publish", &t.publish, &missing);
    resolve(h, "mosquitto_loop", &t.loop, &missing);
    resolve(h, "mosquitto_loop_read", &t.loop_read, &missing);
    resolve(h, "mosquitto_loop_write", &t.loop_write, &missing);
    resolve(h, "mosquitto_loop_misc", &t.loop_misc, &missing);
    resolve(h, "mosquitto_socket", &t.socket, &missing);
    resolve(h, "mosquitto_want_write", &t.want_write, &missing);
    resolve(h, "mosquitto_disconnect", &t.disconnect, &missing);
    resolve(h, "mosquitto_pub_topic_check", &t.pub_topic_check, &missing);
    resolve(h, "mosquitto_validate_utf8", &t.validate_utf8, &missing);
    // Must come before the first call through the table, as any pointer may still be null.
    if (!missing.empty()) {
        l.error = prefix + "it has no " + missing;
        return l;
    }
    t.lib_init();
    l.ok = true;
    return l;
}

} // namespace

const Mosquitto* mosquittoLibrary(std::string* error)
{
    // Threads that arrive during the load wait for it. A failed load is not tried again, so
    // installing the library later takes a restart of the program.
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}

} // namespace mqtt

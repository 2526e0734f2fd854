#pragma once

#include <mosquitto.h>

#include <string>

namespace mqtt {

// libmosquitto is loaded when MQTT is asked for, not linked: linked, it brings
// OpenSSL into every start of the terminal, MQTT or not. Only its declarations are
// taken from the header; the functions come from this table.
struct Mosquitto {
    decltype(&::mosquitto_lib_init) lib_init;
    decltype(&::mosquitto_connack_string) connack_string;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_new) create;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_int_option) int_option;
    decltype(&::mosquitto_connect_callback_set) connect_callback_set;
    decltype(&::mosquitto_disconnect_callback_set) disconnect_callback_set;
    decltype(&::mosquitto_publish_callback_set) publish_callback_set;
    decltype(&::mosquitto_log_callback_set) log_callback_set;
    decltype(&::mosquitto_will_set) will_set;
    decltype(&::mosquitto_username_pw_set) username_pw_set;
    decltype(&::mosquitto_tls_set) tls_set;
    decltype(&::mosquitto_tls_opts_set) tls_opts_set;
    decltype(&::mosquitto_connect_async) connect_async;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_loop) loop;
    decltype(&::mosquitto_loop_read) loop_read;
    decltype(&::mosquitto_loop_write) loop_write;
    decltype(&::mosquitto_loop_misc) loop_misc;
    decltype(&::mosquitto_socket) socket;
    decltype(&::mosquitto_want_write) want_write;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_pub_topic_check) pub_topic_check;
    decltype(&::mosquitto_validate_utf8) validate_utf8;
};

// The library's soname, as the package depends on it.
inline constexpr const char* kMosquittoLibrary = "libmosquitto.so.1";

// Loads and starts libmosquitto once for the process. nullptr when it cannot be
// loaded, with the reason in *error ("libmosquitto.so.1 could not be loaded: ...");
// the same answer on every later call.
const Mosquitto* mosquittoLibrary(std::string* error);

} // namespace mqtt

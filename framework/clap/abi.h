/*
 * Declares with C linkage the records through which a CLAP host and a plug-in call each other.
 * Callbacks in the host, plug-in, factory, event-list and stream records receive that record as
 * their first argument, so an implementation reaches its own state through host_data, plugin_data
 * or ctx. The entry record's get_factory leads to the factory, the factory creates clap_plugin_t
 * instances, and each process call gets a clap_process_t carrying buffers, transport and event
 * lists. Extension tables are fetched by id string through either side's get_extension. The
 * static_asserts at the end make any layout drift fail the build.
 */
#pragma once

// The C interface between CLAP hosts and plug-ins, version 1.2.2, declared here for our own use:
// the entry record, the plug-in factory, the plug-in and host records, events, the process
// record, and the extensions the wrapper and the host harness speak (audio-ports, note-ports,
// params, state, latency, thread-check, gui, timer-support, posix-fd-support). Layouts are pinned
// below with static_asserts for the 64-bit targets we ship, since hosts read these records by
// offset.

#include <cstddef>
#include <cstdint>

namespace fw::clap {

extern "C" {

using clap_id = uint32_t;
// The all-ones clap_id, 4294967295, kept apart from real ids as the invalid marker.
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// Length of the char arrays stored inline in info records; the full 256 bytes count in their
// layouts, which puts clap_audio_port_info_t's flags at 4 + 256 = 260.
inline constexpr uint32_t CLAP_NAME_SIZE = 256;
// Length of clap_param_info_t::module, which takes 1024 of that record's 1320 bytes.
inline constexpr uint32_t CLAP_PATH_SIZE = 1024;

// Three uint32_t fields make 12 bytes, so a record that begins with it gets 4 bytes of padding and
// its first pointer lands at offset 16.
struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
inline constexpr clap_version_t CLAP_VERSION = {1, 2, 2};

// ---- plug-in description, plug-in and host ----

struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
};

// Every callback takes the host record it was read from, which is how the callee reaches
// host_data.
struct clap_host_t {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns an untyped pointer that the caller casts to the table matching the id, such as
    // clap_host_thread_check_t for CLAP_EXT_THREAD_CHECK.
    const void* (*get_extension)(const clap_host_t* host, const char* extension_id);
    void (*request_restart)(const clap_host_t* host);
    void (*request_process)(const clap_host_t* host);
    void (*request_callback)(const clap_host_t* host);
};

struct clap_process_t;

using clap_process_status = int32_t;
// Return codes of process, numbered 0 to 4; the error code is 0, so a zero-initialised status
// reads as an error.
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

// A table of function pointers plus plugin_data; each function gets the record back, so one set of
// functions can serve many instances, each told apart by its plugin_data.
struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init)(const clap_plugin_t* plugin);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*activate)(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin_t* plugin);
    bool (*start_processing)(const clap_plugin_t* plugin);
    void (*stop_processing)(const clap_plugin_t* plugin);
    void (*reset)(const clap_plugin_t* plugin);
    clap_process_status (*process)(const clap_plugin_t* plugin, const clap_process_t* process);
    const void* (*get_extension)(const clap_plugin_t* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin_t* plugin);
};

// ---- entry and factory ----

struct clap_plugin_entry_t {
    clap_version_t clap_version;
    // init receives a path string, and get_factory maps an id string such as
    // CLAP_PLUGIN_FACTORY_ID to an untyped factory table.
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* factory_id);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory_t {
    uint32_t (*get_plugin_count)(const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const clap_plugin_factory_t* factory,
                                                             uint32_t index);
    // create_plugin takes the host record and a plug-in id string, the same kind of string as
    // clap_plugin_descriptor_t::id.
    const clap_plugin_t* (*create_plugin)(const clap_plugin_factory_t* factory,
                                          const clap_host_t* host, const char* plugin_id);
};

// ---- events ----

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Every event begins with this 16-byte header, so a list can hand out header pointers and a reader
// picks the full struct from space_id and type; size gives the whole event's byte count, such as
// 40 for a note.
struct clap_event_header_t {
    uint32_t size;
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

inline constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;
inline constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;

// Event types 0 to 12 of core space 0; the four note types share clap_event_note_t, and both
// gesture types share clap_event_param_gesture_t.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// After the 16-byte header come note_id at 16 and three int16_t fields at 20, 22 and 24, then 6
// bytes of padding so the double velocity sits at 32.
struct clap_event_note_t {
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
};

// cookie, a pointer, forces 4 bytes of padding after param_id, and value, a double, forces 6 bytes
// after key; both gaps are pinned below.
struct clap_event_param_value_t {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// Header plus one 4-byte id, with no pointer or double, so it aligns to 4 and stays 20 bytes.
struct clap_event_param_gesture_t {
    clap_event_header_t header;
    clap_id param_id;
};

using clap_beattime = int64_t;
using clap_sectime = int64_t;

// Bits 0 to 7 of clap_event_transport_t::flags; a playing transport with a tempo, for example, has
// 1 | 16 = 17.
enum : uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1u << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1u << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1u << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7,
};

// Beat and second positions are 64-bit integers, not doubles; after flags and 4 bytes of padding
// come nine 8-byte fields at 24 through 88, then bar_number and the two time-signature fields.
struct clap_event_transport_t {
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// port_index at 16 and three raw bytes at 18 end at 21, padded to 24 by the header's 4-byte
// alignment.
struct clap_event_midi_t {
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
};

// A reader asks size for a count, then calls get for each index from 0 to count minus one and
// receives header pointers; ctx belongs to the list's owner.
struct clap_input_events_t {
    void* ctx;
    uint32_t (*size)(const clap_input_events_t* list);
    const clap_event_header_t* (*get)(const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t {
    void* ctx;
    bool (*try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// ---- process ----

struct clap_audio_buffer_t {
    // data32 and data64 point to arrays of per-channel sample pointers, channel_count entries
    // long; constant_mask holds one bit per channel in 64 bits.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

// Per-block record handed to clap_plugin_t::process: frames_count frames, the transport, input and
// output buffer arrays with their counts, and the two event lists.
struct clap_process_t {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// ---- extension: audio-ports ----

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

// name is an inline 256-byte array, so flags lands at 260; port_type, a pointer, is realigned from
// 268 to 272, and in_place_pair at 280 leaves 4 bytes of tail padding up to 288.
struct clap_audio_port_info_t {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t {
    // count and get both take is_input, so inputs and outputs are indexed separately; get fills
    // the caller's info record and reports success as a bool.
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                clap_audio_port_info_t* info);
};

// ---- extension: note-ports ----

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum : uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

struct clap_note_port_info_t {
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports_t {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                clap_note_port_info_t* info);
};

// ---- extension: params ----

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

using clap_param_info_flags = uint32_t;
// Seventeen flags on bits 0 to 16 of clap_param_info_t::flags; stepped, automatable and enum
// together, for example, make 1 | 32 | 65536 = 65569.
enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

// Offsets run id 0, flags 4, cookie 8, name 16 and module 272, then the three doubles at 1296,
// 1304 and 1312, for 1320 bytes in all.
struct clap_param_info_t {
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

// get_info indexes parameters by position, while get_value, value_to_text and text_to_value
// address one parameter by its clap_id; flush takes an input and an output event list.
struct clap_plugin_params_t {
    uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index,
                     clap_param_info_t* param_info);
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value,
                          char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id,
                          const char* param_value_text, double* out_value);
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                  const clap_output_events_t* out);
};

using clap_param_rescan_flags = uint32_t;
enum : clap_param_rescan_flags {
    CLAP_PARAM_RESCAN_VALUES = 1u << 0, // values changed; text, info and the list did not
};
using clap_param_clear_flags = uint32_t;

struct clap_host_params_t {
    void (*rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    void (*request_flush)(const clap_host_t* host);
};

// ---- extension: state ----

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// read returns a signed 64-bit count, so results can include negative values that the unsigned
// size argument cannot express.
struct clap_istream_t {
    void* ctx;
    int64_t (*read)(const clap_istream_t* stream, void* buffer, uint64_t size);
};

struct clap_ostream_t {
    void* ctx;
    int64_t (*write)(const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

struct clap_plugin_state_t {
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

struct clap_host_state_t {
    void (*mark_dirty)(const clap_host_t* host);
};

// ---- extension: latency ----

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency_t {
    uint32_t (*get)(const clap_plugin_t* plugin);
};

// ---- extension: thread-check (host side) ----

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

struct clap_host_thread_check_t {
    bool (*is_main_thread)(const clap_host_t* host);
    bool (*is_audio_thread)(const clap_host_t* host);
};

// ---- extension: gui ----

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

using clap_hwnd = void*;
using clap_nsview = void*;
using clap_xwnd = unsigned long;

// api names the window system; the anonymous union keeps its handle in 8 bytes at offset 8, and
// its void* members set that size even where x11's unsigned long is only 4 bytes.
struct clap_window_t {
    const char* api;
    union {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        void* ptr;
    };
};

// Three bools fill bytes 0 to 2 and one padding byte follows, so the two uint32_t fields sit at 4
// and 8, for 12 bytes.
struct clap_gui_resize_hints_t {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui_t {
    bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*set_scale)(const clap_plugin_t* plugin, double scale);
    bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin_t* plugin);
    bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool (*show)(const clap_plugin_t* plugin);
    bool (*hide)(const clap_plugin_t* plugin);
};

struct clap_host_gui_t {
    void (*resize_hints_changed)(const clap_host_t* host);
    bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host_t* host);
    bool (*request_hide)(const clap_host_t* host);
    void (*closed)(const clap_host_t* host, bool was_destroyed);
};

// ---- extension: timer-support ----

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support_t {
    void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
};

struct clap_host_timer_support_t {
    // register_timer writes the new id through timer_id, and that id comes back as the argument of
    // on_timer.
    bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
};

// ---- extension: log ----

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

using clap_log_severity = int32_t;
enum : clap_log_severity {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

struct clap_host_log_t {
    void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
};

// ---- extension: posix-fd-support ----

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

using clap_posix_fd_flags_t = uint32_t;
enum : uint32_t {
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support_t {
    void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
};

struct clap_host_posix_fd_support_t {
    bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
};

} // extern "C"

// ---- layouts hosts rely on (LP64 / LLP64, 8-byte pointers) ----

static_assert(sizeof(void*) == 8, "the pinned layouts are those of 64-bit targets");

static_assert(sizeof(clap_version_t) == 12);
// The version's 12 bytes plus 4 of padding put init at 16; three pointers follow to byte 40, with
// get_factory third at 32.
static_assert(sizeof(clap_plugin_entry_t) == 40);
static_assert(offsetof(clap_plugin_entry_t, init) == 16);
static_assert(offsetof(clap_plugin_entry_t, get_factory) == 32);
static_assert(sizeof(clap_plugin_factory_t) == 24);

// Version and padding take 16 bytes, then nine pointers: version is the seventh at 16 + 6 × 8 = 64
// and features the ninth at 80, ending at 88.
static_assert(sizeof(clap_plugin_descriptor_t) == 88);
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16);
static_assert(offsetof(clap_plugin_descriptor_t, version) == 64);
static_assert(offsetof(clap_plugin_descriptor_t, features) == 80);

// Version and padding take 16 bytes, then nine pointers: host_data first at 16, get_extension
// sixth at 56 and request_callback ninth at 80, 88 bytes in all.
static_assert(sizeof(clap_host_t) == 88);
static_assert(offsetof(clap_host_t, host_data) == 16);
static_assert(offsetof(clap_host_t, get_extension) == 56);
static_assert(offsetof(clap_host_t, request_callback) == 80);

// Twelve pointers with no padding: init third at 16, activate fifth at 32, process tenth at 72 and
// on_main_thread twelfth at 88, 96 bytes in all.
static_assert(sizeof(clap_plugin_t) == 96);
static_assert(offsetof(clap_plugin_t, init) == 16);
static_assert(offsetof(clap_plugin_t, activate) == 32);
static_assert(offsetof(clap_plugin_t, process) == 72);
static_assert(offsetof(clap_plugin_t, on_main_thread) == 88);

static_assert(sizeof(clap_event_header_t) == 16);
static_assert(offsetof(clap_event_header_t, space_id) == 8);
static_assert(offsetof(clap_event_header_t, type) == 10);
static_assert(sizeof(clap_event_note_t) == 40);
static_assert(offsetof(clap_event_note_t, key) == 24);
static_assert(offsetof(clap_event_note_t, velocity) == 32);
// Header to 16, param_id at 16, padding 20 to 24, cookie 24, note_id 32, port_index 36, channel
// 38, key 40, padding 42 to 48, value 48, 56 bytes in all.
static_assert(sizeof(clap_event_param_value_t) == 56);
static_assert(offsetof(clap_event_param_value_t, param_id) == 16);
static_assert(offsetof(clap_event_param_value_t, cookie) == 24);
static_assert(offsetof(clap_event_param_value_t, note_id) == 32);
static_assert(offsetof(clap_event_param_value_t, key) == 40);
static_assert(offsetof(clap_event_param_value_t, value) == 48);
static_assert(sizeof(clap_event_param_gesture_t) == 20);
// Header to 16, flags at 16, padding to 24, nine 8-byte fields up to 96, then bar_number 96,
// tsig_num 100 and tsig_denom 102, ending at 104 with no tail padding.
static_assert(sizeof(clap_event_transport_t) == 104);
static_assert(offsetof(clap_event_transport_t, flags) == 16);
static_assert(offsetof(clap_event_transport_t, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport_t, tempo) == 40);
static_assert(offsetof(clap_event_transport_t, bar_start) == 88);
static_assert(offsetof(clap_event_transport_t, bar_number) == 96);
static_assert(offsetof(clap_event_transport_t, tsig_denom) == 102);
static_assert(sizeof(clap_event_midi_t) == 24);
static_assert(offsetof(clap_event_midi_t, data) == 18);
static_assert(sizeof(clap_input_events_t) == 24);
static_assert(sizeof(clap_output_events_t) == 16);

static_assert(sizeof(clap_audio_buffer_t) == 32);
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer_t, constant_mask) == 24);
// steady_time 0, frames_count 8 with 4 bytes of padding after it, transport 16, the buffer
// pointers 24 and 32, both counts 40 and 44, in_events 48, out_events 56.
static_assert(sizeof(clap_process_t) == 64);
static_assert(offsetof(clap_process_t, frames_count) == 8);
static_assert(offsetof(clap_process_t, transport) == 16);
static_assert(offsetof(clap_process_t, audio_inputs_count) == 40);
static_assert(offsetof(clap_process_t, in_events) == 48);
static_assert(offsetof(clap_process_t, out_events) == 56);

static_assert(sizeof(clap_audio_port_info_t) == 288);
static_assert(offsetof(clap_audio_port_info_t, flags) == 260);
static_assert(offsetof(clap_audio_port_info_t, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info_t, port_type) == 272);
static_assert(offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16);

static_assert(sizeof(clap_note_port_info_t) == 268);
static_assert(offsetof(clap_note_port_info_t, name) == 12);
static_assert(sizeof(clap_plugin_note_ports_t) == 16);

static_assert(sizeof(clap_param_info_t) == 1320);
static_assert(offsetof(clap_param_info_t, cookie) == 8);
static_assert(offsetof(clap_param_info_t, name) == 16);
static_assert(offsetof(clap_param_info_t, module) == 272);
static_assert(offsetof(clap_param_info_t, min_value) == 1296);
static_assert(offsetof(clap_param_info_t, default_value) == 1312);
static_assert(sizeof(clap_plugin_params_t) == 48);
static_assert(offsetof(clap_plugin_params_t, flush) == 40);
static_assert(sizeof(clap_host_params_t) == 24);

static_assert(sizeof(clap_istream_t) == 16);
static_assert(sizeof(clap_ostream_t) == 16);
static_assert(sizeof(clap_plugin_state_t) == 16);
static_assert(sizeof(clap_plugin_latency_t) == 8);
static_assert(sizeof(clap_host_thread_check_t) == 16);

static_assert(sizeof(clap_window_t) == 16);
static_assert(offsetof(clap_window_t, x11) == 8);
static_assert(offsetof(clap_window_t, win32) == 8);
static_assert(sizeof(clap_gui_resize_hints_t) == 12);
static_assert(offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4);
// create third at 16, get_size sixth at 40, set_parent eleventh at 80 and hide fifteenth at 112,
// out of fifteen pointers.
static_assert(sizeof(clap_plugin_gui_t) == 120);
static_assert(offsetof(clap_plugin_gui_t, create) == 16);
static_assert(offsetof(clap_plugin_gui_t, get_size) == 40);
static_assert(offsetof(clap_plugin_gui_t, set_parent) == 80);
static_assert(offsetof(clap_plugin_gui_t, hide) == 112);
static_assert(sizeof(clap_host_gui_t) == 40);
static_assert(sizeof(clap_plugin_timer_support_t) == 8);
static_assert(sizeof(clap_host_timer_support_t) == 16);
static_assert(offsetof(clap_host_timer_support_t, unregister_timer) == 8);
static_assert(sizeof(clap_host_log_t) == 8);
static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8);
// Three pointers, with unregister_fd third at 16.
static_assert(sizeof(clap_host_posix_fd_support_t) == 24);
static_assert(offsetof(clap_host_posix_fd_support_t, unregister_fd) == 16);

} // namespace fw::clap

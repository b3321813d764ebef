#pragma once

// What a plug-in type offers the host wrappers. The wrappers are templates over any type that
// satisfies `fw::Plugin`, so they call the plug-in directly, without tables of operations.
//
//   struct MyPlugin {
//       static const fw::PluginDescriptor& descriptor();
//       MyPlugin();                                   // the default state, parameters at defaults
//       fw::ParamMap param_map();                     // host order; pointers stay valid
//       bool initialize(const fw::BufferConfig&);     // main thread; must not allocate
//       void reset();                                 // clears processing state; real-time safe
//       fw::ProcessStatus process(fw::StereoBuffer&, fw::ProcessContext&); // audio thread
//       std::unique_ptr<fw::gui::Editor> editor() const; // optional: a new editor per opening
//       void state_loaded();                          // optional: main thread, after a state load
//   };
//
// A type without `editor()` has no GUI: the wrappers then offer hosts none.

#include "plugin/descriptor.h"

#include "params/param_map.h"
#include "process/buffer_config.h"
#include "process/process_context.h"
#include "process/stereo_buffer.h"

#include <concepts>
#include <memory>

namespace fw {

namespace gui {
class Editor;
}

template <typename P>
concept Plugin = std::default_initializable<P> &&
    requires(P& plugin, const BufferConfig& config, StereoBuffer& buffer, ProcessContext& context) {
    { P::descriptor() } -> std::convertible_to<const PluginDescriptor&>;
    { plugin.param_map() } -> std::same_as<ParamMap>;
    { plugin.initialize(config) } -> std::same_as<bool>;
    {plugin.reset()};
    { plugin.process(buffer, context) } -> std::same_as<ProcessStatus>;
};

// The optional editor factory, called on the main thread each time a host opens the window.
template <typename P>
concept PluginWithEditor = Plugin<P> && requires(const P& plugin) {
    { plugin.editor() } -> std::same_as<std::unique_ptr<gui::Editor>>;
};

// The optional notice that the host loaded a saved state: called on the main thread once the
// loaded values are in the parameters, so that an open editor can take them as its own.
template <typename P>
concept PluginWithStateLoadNotice = Plugin<P> && requires(P& plugin) {
    plugin.state_loaded();
};

} // namespace fw

// Stand-ins for the host program's objects that a device patcher holds
// (its parameters and its tarn.* externals talk to them):
// the device object ("##plugdevice##", class "tarnowner", "vft_device" or
// "vektilde_plugdevice") and the plug-in interface object
// ("##pluginterface##", class "pluginterface"). They answer the messages
// the parameter system sends, in the argument forms it uses, and record
// what they were told, so tests see the traffic a real host would get.
#pragma once
#include "kernel/vek.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ptest {

struct HostDevice {
    object ob;
    symbol *name;
    t_atom_long devicestate;       // "getdevicestate"
    t_atom_long parameterstate;    // "getparameterstate", for any index
    double manualvalue;            // "getparamvalue_typemanual", for any index
    t_int32 learningmode;          // "getlearningcolor"
    _jrgba learningcolor;
    std::vector<std::string> *told;   // every notice, as "selector argument..."
    t_atom_long ready;             // attribute "ready"
    // "api_handlemessage" address command text: noted, and when there is a
    // reply here (-> reply name and value text) for "<id>:command text"
    // (id: the address's last "obj_set_id"), "command text" or the command
    // alone, it goes to the addressed object's "api_sendmessage" before the
    // request returns. The path of the address names the object in
    // `clients`, else it is `client`; a "path key" address names the entry
    // of that object's extension store under key.
    std::map<std::string, std::pair<std::string, std::string>> *replies;
    object *client;
    std::map<std::string, object *> *clients;
    std::map<std::string, std::string> *current; // path -> last "obj_set_id"
    // The "tarn.miditool.in.proxy" the device makes by name on the first
    // "miditool_in_register"; the boxes register with it through the device.
    object *miditoolproxy;
};

struct HostInterface {
    object ob;
    t_atom_long plugcontext;       // 1: the device runs in the host
    long capacity;                 // automation records "write" still takes
    std::vector<std::string> *told;
    double schedtime;              // what the audio buffer answers
    std::vector<std::string> *records; // each record written, its bytes as they came
    long recordsize;               // bytes a record (40)
};

// Registers the classes once.
void register_host_classes();
// A device of one of the three classes, and an interface.
HostDevice *new_host_device(const char *classname);
HostInterface *new_host_interface(long plugcontext);
// The device tells the objects attached to it (deviceready, free...).
void host_device_notify(HostDevice *x, const char *message);

} // namespace ptest

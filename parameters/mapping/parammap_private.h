/* The parameter map's record and store, shared by the map's sources. */
#ifndef VEK_PARAMETERS_MAPPING_PARAMMAP_PRIVATE_H
#define VEK_PARAMETERS_MAPPING_PARAMMAP_PRIVATE_H
#include "parameters/mapping/parammap.h"
#include "kernel/vek.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace vekmap {

/* One source type's mappings: destinations in insertion order (owning
 * the records) and, per source name, the same records (not owned). */
struct TypeStore {
    symbol *type;
    std::vector<t_parameter_mapinfo *> order;
    std::unordered_map<symbol *, std::vector<t_parameter_mapinfo *>> bysrc;
};
struct Store {
    std::vector<TypeStore> types;
};
/* The last source created or looked up; its three fields change together. */
struct Cache {
    symbol *type;
    symbol *name;
    std::vector<t_parameter_mapinfo *> *dict;
};

/* The feedback of one destination. */
struct Outgoing {
    _clock *clock;
    t_parameter_map *map;
    t_parameter_mapinfo mapping;
    _midi_eventnotification message;
};

} // namespace vekmap

struct _parameter_map {
    object ob;
    object *patcher;
    vekmap::Store *store;
    systhread_rwlock lock;
    qelem *refresh;
    char mapping;
    symbol *mappingtype;
    std::unordered_map<symbol *, vekmap::Outgoing *> *outgoing;
    vekmap::Cache cache;
    std::mutex cachelock;
    std::unordered_map<symbol *, object *> *attached;   /* destination -> its param_object */
    object *window;                                      /* the mappings window, once made */
};

/* A registered source type. */
typedef symbol *(*parameter_map_name_fn)(symbol *);
typedef long (*parameter_map_custommap_fn)(const t_parameter_mapinfo *info, double x, double *out);
typedef long (*parameter_map_isequal_fn)(symbol *stored, symbol *event);
struct _parameter_map_source {
    symbol *name;
    parameter_map_name_fn getreadablename;
    parameter_map_name_fn setreadablename;
    parameter_map_custommap_fn custommap;
    parameter_map_isequal_fn isequal;
    uint32_t flags;
    double colour[3];
};

namespace vekmap {

extern vekclass *s_map_class;
extern std::mutex s_all_lock;
extern std::vector<t_parameter_map *> *s_all_maps;

bool differs(double a, double b);
TypeStore *type_of(t_parameter_map *x, symbol *type);
t_parameter_mapinfo *find(t_parameter_map *x, symbol *type, symbol *dst);
long create_locked(t_parameter_map *x, t_parameter_mapinfo *r);   /* takes the record */
long delete_locked(t_parameter_map *x, const t_parameter_mapinfo *key);
void refresh(t_parameter_map *x);
void deferred_transaction(t_parameter_map *x, symbol *s, long argc, atom *argv);
void outgoing_freeall(t_parameter_map *x);
t_parameter_map_source *source_of(symbol *type);
bool param_range(void *patcher, symbol *name, double *lo, double *hi);

} // namespace vekmap

VEK_BEGIN_C
void parameter_map_initclass(void);
void parameter_map_sources_init(void);
/* The router listens to the global event notifier once it exists. */
void parameter_map_router_attach(void);
VEK_END_C
#endif

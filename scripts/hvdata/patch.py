"""Changes to an object list by name: a generator that adds objects to a scene made by
another replaces what an earlier run added, so every value it sets is applied."""


def key(o):
    """What an entry of an object list is known by: its name, else its template's."""
    return o.get("name") or o.get("template")


def find(objects, name):
    for o in objects:
        if key(o) == name:
            return o
    return None


def put(objects, new):
    """Replaces the entry known by the same name as `new` in place, or appends it."""
    k = key(new)
    for i, o in enumerate(objects):
        if key(o) == k:
            objects[i] = new
            return
    objects.append(new)


def drop(objects, names):
    """The entries not known by any of `names`."""
    return [o for o in objects if key(o) not in names]

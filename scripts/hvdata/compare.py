"""Where two JSON values differ, as a path ("objects[3].components.Image.color")."""


def first_difference(a, b, path="$"):
    """The first path at which a and b differ (None when equal; key order is ignored)."""
    if isinstance(a, dict) and isinstance(b, dict):
        for k in a:
            if k not in b:
                return "%s.%s: only in the committed file" % (path, k)
        for k in b:
            if k not in a:
                return "%s.%s: only in the generated file" % (path, k)
        for k in a:
            d = first_difference(a[k], b[k], "%s.%s" % (path, k))
            if d:
                return d
        return None
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return "%s: %d entries committed, %d generated" % (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, "%s[%d]" % (path, i))
            if d:
                return d
        return None
    if type(a) is not type(b) or a != b:
        return "%s: committed %s, generated %s" % (path, short(a), short(b))
    return None


def short(v):
    import json
    s = json.dumps(v, ensure_ascii=False)
    return s if len(s) <= 60 else s[:57] + "..."

"""Shows the module's classes (the chunking demo comes with get_chunks)."""
import velmic

for name in velmic.__all__:
    print(name, getattr(velmic, name))

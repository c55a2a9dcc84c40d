(z_nosuch = 1)

(z_xb = 2); delete from grjbxx00
